#include "cli/commands/file_commands.h"

#include <cstdio>

#include "cli/commands/output_folder.h"
#include "cli/console/interruption.h"
#include "cli/console/progress_line.h"
#include "core/batch/batch.h"
#include "core/console.h"
#include "core/file_operations.h"
#include "core/files/file_names.h"
#include "core/files/shown_name.h"
#include "core/messages.h"

namespace cloakwing::cli {
namespace {

namespace fs = std::filesystem;

void print_written(const fs::path& written, PathEnding ending) {
    const std::string path = utf8_of(full_path(written));
    if (ending == PathEnding::line) {
        print_line(stdout, printable(path));
        return;
    }
    std::fwrite(path.data(), 1, path.size(), stdout);
    std::fputc('\0', stdout);
    std::fflush(stdout);
}

// Shows what became of `file`; true when it was written.
bool report(const FileOutcome& outcome, const std::string& file, Direction direction,
            PathEnding ending) {
    using Kind = FileOutcome::Kind;
    const std::string shown = printable(file);
    const std::string_view prefix =
        direction == Direction::encrypt ? kEncryptionErrorPrefix : kDecryptionErrorPrefix;
    switch (outcome.kind) {
        case Kind::written:
        case Kind::written_beside:  // the command line never asks for that
            print_written(outcome.written, ending);
            if (!outcome.warning.empty())  // the file is whole: the exit status stays
                print_line(stderr, std::string(kWarningPrefix) + " " + shown + ": " +
                                       printable(outcome.warning));
            return true;
        case Kind::not_a_file:
            if (direction == Direction::encrypt) {  // its text names the file already
                print_line(stderr, std::string(prefix) + " " + printable(outcome.reason));
                return false;
            }
            // What is no file at all is no encrypted file either.
            [[fallthrough]];
        case Kind::not_encrypted_name:
            print_line(stderr, std::string(kNotEncryptedFileText) + shown +
                                   said_what_is_there(outcome.what_is_there));
            return false;
        case Kind::wrong_password_or_damaged:
            print_line(stderr, std::string(prefix) + " " + shown + ": " +
                                   std::string(kWrongPasswordOrDamageText));
            return false;
        case Kind::failed:
        case Kind::cancelled:
            print_line(stderr,
                       std::string(prefix) + " " + shown + ": " + printable(outcome.reason));
            return false;
    }
    return false;
}

// Draws each file's progress line while it runs, stops at Ctrl-C, and reports each file.
class ReportingSink final : public BatchSink {
  public:
    ReportingSink(std::span<const std::string> files, Direction direction, PathEnding ending)
        : files_(files), direction_(direction), ending_(ending) {}

    bool starting(std::size_t, const fs::path& file) override {
        if (caught_interruption() != 0) return false;
        line_ = progress_on_stderr(printable(name_of(file)));
        return true;
    }
    FileOutcome run(std::size_t, const fs::path&, const FileWork& work) override {
        return work(
            [this](std::uint64_t done, std::uint64_t total) { return progressed(done, total); });
    }
    // The line says so, and counts the bytes read back from then on.
    void verifying(std::size_t index) override {
        line_ =
            progress_on_stderr("verifying " + printable(name_of(path_from_utf8(files_[index]))));
    }
    void finished(const FileReport& report) override {
        line_.reset();
        all_done_ =
            cloakwing::cli::report(report.outcome, files_[report.index], direction_, ending_) &&
            all_done_;
    }

    Outcome outcome() const {
        if (caught_interruption() != 0) return Outcome::interrupted;
        return all_done_ ? Outcome::all_done : Outcome::some_failed;
    }

  private:
    // Draws the progress line, if there is one, and stops the work once Ctrl-C was pressed.
    bool progressed(std::uint64_t done, std::uint64_t total) {
        if (line_) line_->update(done, total, ProgressLine::Clock::now());
        return caught_interruption() == 0;
    }

    std::span<const std::string> files_;
    Direction direction_;
    PathEnding ending_;
    std::unique_ptr<ProgressLine> line_;
    bool all_done_ = true;
};

Outcome run_files(std::span<const std::string> files, std::string_view password_utf8,
                  BatchRequest request, PathEnding ending) {
    // Names given as UTF-8 become paths the same way on every platform.
    for (const std::string& file : files) request.files.push_back(path_from_utf8(file));
    ReportingSink sink(files, request.direction, ending);
    run_batch(request, password_utf8, sink);
    return sink.outcome();
}

}  // namespace

Outcome encrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const fs::path& folder, PathEnding ending, ReadBack read_back) {
    return run_files(files, password_utf8,
                     {Direction::encrypt, {}, folder, WhenFolderRefuses::fail, read_back}, ending);
}

Outcome decrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const fs::path& folder, PathEnding ending, ReadBack read_back) {
    // A plain file lands only where it was asked to go: beside the ".enc" may be a shared
    // or synced folder.
    return run_files(files, password_utf8,
                     {Direction::decrypt, {}, folder, WhenFolderRefuses::fail, read_back}, ending);
}

}  // namespace cloakwing::cli
