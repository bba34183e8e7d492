#include "cli/commands/file_commands.h"

#include <cstdio>

#include "cli/console/interruption.h"
#include "cli/commands/output_folder.h"
#include "core/files/shown_name.h"
#include "cli/console/progress_line.h"
#include "core/base/exception_guard.h"
#include "core/console.h"
#include "core/batch/file_step.h"
#include "core/files/file_names.h"
#include "core/batch/key_prefetch.h"
#include "core/messages.h"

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

enum class Direction { encrypt, decrypt };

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
            return true;
        case Kind::not_a_file:
            if (direction == Direction::encrypt) {  // its text names the file already
                print_line(stderr, std::string(prefix) + " " + printable(outcome.reason));
                return false;
            }
            // What is no file at all is no encrypted file either.
            [[fallthrough]];
        case Kind::not_encrypted_name:
            print_line(stderr, std::string(kNotEncryptedFileText) + shown);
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

// Runs `step` (path, progress, key made ahead) on each file in turn while `keys` derives the
// keys of the next ones; leaving stops and joins its workers.
template <class Step>
Outcome for_each_file(std::span<const std::string> files, Direction direction, PathEnding ending,
                      KeyPrefetch& keys, Step step) {
    bool all_done = true;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const std::string& file = files[index];
        if (caught_interruption() != 0) return Outcome::interrupted;
        auto progress = progress_on_stderr(printable(name_of(path_from_utf8(file))));
        const ProgressFn on_progress = progress_for(progress.get());
        // Whatever the step throws (memory running out, most likely) ends as this file's
        // failure: the temporary file has been removed by then, and the next file goes on.
        const FileOutcome outcome =
            guarded([&] { return step(path_from_utf8(file), on_progress, keys.take(index)); });
        progress.reset();
        all_done = report(outcome, file, direction, ending) && all_done;
    }
    if (caught_interruption() != 0) return Outcome::interrupted;
    return all_done ? Outcome::all_done : Outcome::some_failed;
}

}  // namespace

Outcome encrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const fs::path& folder, PathEnding ending) {
    KeyPrefetch keys(files.size(), encryption_keys(password_utf8));
    return for_each_file(
        files, Direction::encrypt, ending, keys,
        [&](const fs::path& file, const ProgressFn& progress, MadeAhead made_ahead) {
            return encrypt_one_file(file, password_utf8, folder, progress, std::move(made_ahead));
        });
}

Outcome decrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const fs::path& folder, PathEnding ending) {
    // A plain file lands only where it was asked to go: beside the ".enc" may be a shared
    // or synced folder.
    KeyPrefetch keys(files.size(), decryption_keys(password_utf8, std::vector<fs::path>(
                                                                      files.begin(), files.end())));
    return for_each_file(
        files, Direction::decrypt, ending, keys,
        [&](const fs::path& file, const ProgressFn& progress, MadeAhead made_ahead) {
            return decrypt_one_file(file, password_utf8, folder, WhenFolderRefuses::fail, progress,
                                    std::move(made_ahead));
        });
}

}  // namespace cloakwing::cli
