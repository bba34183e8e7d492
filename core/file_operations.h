#pragma once
// core/: the library both programs run, no Qt. Its entry files say what happens to one file
// (this header), what a password must be (password_rules.h), every shared text
// (messages.h), console lines and what a process does first; the rooms below do the work, and
// core/batch runs a whole list of files through them.
//
// Turning one file into one encrypted file and back.
//
// An encrypted file is a 16-byte salt, drawn anew for every file, followed by a Fernet token
// as URL-safe Base64 text. The Fernet key is derived from the password and that salt.
//
// Files pass through in chunks, so memory stays small whatever their size. Every output is
// written to a temporary file in its destination folder and takes its final name only when it
// is complete, authenticated and flushed; an existing file is never overwritten.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/keys/prepared_key.h"

namespace cloakwing {

// Called as the bytes of the input go through; returning false abandons the operation, which
// then fails with Failure::Kind::cancelled and leaves nothing behind.
using ProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// What became of one file, for the front end to show.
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
    std::string what_is_there;  // not_a_file: see Failure::what_is_there
    std::string warning;  // written, and whole, but something beside it is for the user to know

    FileOutcome(Kind kind_in, std::filesystem::path written_in = {}, std::string reason_in = {},
                std::string warning_in = {})
        : kind(kind_in),
          written(std::move(written_in)),
          reason(std::move(reason_in)),
          warning(std::move(warning_in)) {}
    // A failure from around the operation (the job was stopped, or it threw) as its outcome.
    explicit FileOutcome(const Failure& failure);

    bool succeeded() const { return kind == Kind::written || kind == Kind::written_beside; }
};

// Whether an output is proven before it takes its name: read back from the disk (past the
// system's cache where it allows), its HMAC checked and its plaintext decrypted in memory, and
// what it holds compared with what was read. `starting` is told when that begins, for a
// progress display to show it; the progress function then counts the bytes read back.
enum class ReadBack { skip, verify };
struct Verification {
    ReadBack read_back = ReadBack::skip;
    std::function<void()> starting;
};

// Asked once an output is complete (and proven, when it is to be), just before it takes its
// name; it may wait. False discards the output and the file counts as cancelled. A batch
// uses it to name its outputs in the order of its list.
using CommitTurn = std::function<bool()>;

// What to do when the folder a decrypted file should go to cannot take a file.
enum class WhenFolderRefuses {
    fail,
    write_beside_input,  // next to the ".enc" file, and say why
};

// Encrypts `file_path` into `output_folder`/<name>.enc (or a numbered free name). `made_ahead`
// is what key derivation ahead made for this file (a salt with its key, none, or a failure,
// which is then this file's outcome); with none, a salt and key are made here.
FileOutcome encrypt_file(const std::filesystem::path& file_path, std::string_view password_utf8,
                         const std::filesystem::path& output_folder,
                         const ProgressFn& progress = {},
                         MadeAhead made_ahead = std::optional<PreparedKey>(),
                         const Verification& verification = {}, const CommitTurn& turn = {});

// Decrypts a ".enc" file straight into `folder`, under its name without ".enc" (or a numbered
// free name), so a stray file beside the ".enc" cannot change its name and a ".enc" on a
// read-only medium still decrypts. A key `made_ahead` is used when the salt the file holds now
// is the one it was derived from; otherwise the key is derived again.
FileOutcome decrypt_file(const std::filesystem::path& file_path, std::string_view password_utf8,
                         const std::filesystem::path& folder,
                         WhenFolderRefuses when_refused = WhenFolderRefuses::fail,
                         const ProgressFn& progress = {},
                         MadeAhead made_ahead = std::optional<PreparedKey>(),
                         const Verification& verification = {}, const CommitTurn& turn = {});

}  // namespace cloakwing
