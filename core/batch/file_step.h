#pragma once
// core/: the library both programs run, no Qt. Its entry files say what happens to a file (this
// step, file_operations), what a password must be, every shared text (messages.h), console lines
// and what a process does first; the folders below it do the work.
//
// One file through one direction, as both front ends run it: refuse what is no input, run the
// operation, and say what became of the file. The window and the command line each keep only
// their loop over the files and how they show each outcome.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/file_operations.h"
#include "core/keys/prepared_key.h"

namespace cloakwing {

struct FileOutcome {
    enum class Kind {
        written,             // `written` holds the new file
        written_beside,      // decrypted beside the ".enc": the folder refused, `reason` says why
        not_a_file,          // missing, a folder, a device: `reason` names the file
        not_encrypted_name,  // a decryption input whose name does not end in ".enc"
        wrong_password_or_damaged,
        failed,  // the file system or the crypto library refused: `reason` says what
        cancelled,
    };
    Kind kind;
    std::filesystem::path written;
    std::string reason;

    FileOutcome(Kind kind_in, std::filesystem::path written_in = {}, std::string reason_in = {})
        : kind(kind_in), written(std::move(written_in)), reason(std::move(reason_in)) {}
    // A failure from around the step (the job was stopped, or it threw) as this file's outcome.
    explicit FileOutcome(const Failure& failure);

    bool succeeded() const { return kind == Kind::written || kind == Kind::written_beside; }
};

// `made_ahead`: what a KeyPrefetch made for this file (KeyPrefetch::take): a key, none, or a
// failure, which is then this file's outcome.
FileOutcome encrypt_one_file(const std::filesystem::path& input, std::string_view password_utf8,
                             const std::filesystem::path& folder, const ProgressFn& progress = {},
                             MadeAhead made_ahead = std::optional<PreparedKey>());

FileOutcome decrypt_one_file(const std::filesystem::path& input, std::string_view password_utf8,
                             const std::filesystem::path& folder, WhenFolderRefuses when_refused,
                             const ProgressFn& progress = {},
                             MadeAhead made_ahead = std::optional<PreparedKey>());

}  // namespace cloakwing
