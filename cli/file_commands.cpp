#include "file_commands.h"

#include <cstdio>
#include <new>

#include "console.h"
#include "file_names.h"
#include "file_step.h"
#include "interruption.h"
#include "messages.h"
#include "output_folder.h"
#include "printable.h"
#include "progress_line.h"

namespace cloakwing::cli {
namespace {

namespace fs = std::filesystem;

// Draws the progress line, if there is one, and stops the work once Ctrl-C was pressed.
ProgressFn progress_for(ProgressLine* line) {
    return [line](std::uint64_t done, std::uint64_t total) {
        if (line != nullptr) line->update(done, total, ProgressLine::Clock::now());
        return caught_interruption() == 0;
    };
}

// Runs one file's step. Whatever it throws (memory running out, most likely) ends as this
// file's failure: the temporary file has been removed by then, and the next file goes on.
template <class Step>
FileOutcome guarded(Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return FileOutcome(Failure::internal("out of memory"));
    } catch (...) {
        return FileOutcome(Failure::internal("unexpected failure"));
    }
}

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
bool report(const FileOutcome& outcome, const std::string& file, std::string_view prefix,
            PathEnding ending) {
    using Kind = FileOutcome::Kind;
    const std::string shown = printable(file);
    switch (outcome.kind) {
        case Kind::written:
        case Kind::written_beside:  // the command line never asks for that
            print_written(outcome.written, ending);
            return true;
        case Kind::not_encrypted_name:
            print_line(stderr, std::string(kNotEncryptedFileText) + shown);
            return false;
        case Kind::wrong_password_or_damaged:
            print_line(stderr, std::string(prefix) + " " + shown + ": " +
                                   std::string(kWrongPasswordOrDamageText));
            return false;
        case Kind::not_a_file:  // its text names the file already
            print_line(stderr, std::string(prefix) + " " + printable(outcome.reason));
            return false;
        case Kind::failed:
        case Kind::cancelled:
            print_line(stderr,
                       std::string(prefix) + " " + shown + ": " + printable(outcome.reason));
            return false;
    }
    return false;
}

template <class Step>
Outcome for_each_file(std::span<const std::string> files, std::string_view prefix,
                      PathEnding ending, Step step) {
    bool all_done = true;
    for (const std::string& file : files) {
        if (caught_interruption() != 0) return Outcome::interrupted;
        auto progress = progress_on_stderr(printable(name_of(fs::path(file))));
        const ProgressFn on_progress = progress_for(progress.get());
        const FileOutcome outcome = guarded([&] { return step(fs::path(file), on_progress); });
        progress.reset();
        all_done = report(outcome, file, prefix, ending) && all_done;
    }
    if (caught_interruption() != 0) return Outcome::interrupted;
    return all_done ? Outcome::all_done : Outcome::some_failed;
}

}  // namespace

Outcome encrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const fs::path& folder, PathEnding ending) {
    return for_each_file(files, kEncryptionErrorPrefix, ending,
                         [&](const fs::path& file, const ProgressFn& progress) {
                             return encrypt_one_file(file, password_utf8, folder, progress);
                         });
}

Outcome decrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const fs::path& folder, PathEnding ending) {
    // A plain file lands only where it was asked to go: beside the ".enc" may be a shared
    // or synced folder.
    return for_each_file(files, kDecryptionErrorPrefix, ending,
                         [&](const fs::path& file, const ProgressFn& progress) {
                             FileOutcome outcome = decrypt_one_file(
                                 file, password_utf8, folder, WhenFolderRefuses::fail, progress);
                             // What is no file at all is no encrypted file either.
                             if (outcome.kind == FileOutcome::Kind::not_a_file) {
                                 outcome.kind = FileOutcome::Kind::not_encrypted_name;
                             }
                             return outcome;
                         });
}

}  // namespace cloakwing::cli
