#pragma once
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
#include <string_view>

#include "core/keys/prepared_key.h"
#include "core/base/result.h"

namespace cloakwing {

// Called as the bytes of the input go through; returning false abandons the operation, which
// then fails with Failure::Kind::cancelled and leaves nothing behind.
using ProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Encrypts `file_path` into `output_folder`/<name>.enc (or a numbered free name) and returns
// the path written. A salt and key `made_ahead` are used instead of new ones.
Result<std::filesystem::path> try_encrypt_file(const std::filesystem::path& file_path,
                                               std::string_view password_utf8,
                                               const std::filesystem::path& output_folder,
                                               const ProgressFn& progress = {},
                                               std::optional<PreparedKey> made_ahead = {});

// What to do when the folder a decrypted file should go to cannot take a file.
enum class WhenFolderRefuses {
    fail,
    write_beside_input,  // next to the ".enc" file, and say why
};

struct DecryptedFile {
    std::filesystem::path path;
    // Set when the file went beside the ".enc" file: why `folder` did not take it.
    std::optional<Failure> move_failure;
};

// Decrypts a ".enc" file straight into `folder`, under its name without ".enc" (or a numbered
// free name), so a stray file beside the ".enc" cannot change its name and a ".enc" on a
// read-only medium still decrypts. A key `made_ahead` is used when the salt the file holds
// now is the one it was derived from; otherwise the key is derived again.
Result<DecryptedFile> try_decrypt_into_folder(
    const std::filesystem::path& file_path, std::string_view password_utf8,
    const std::filesystem::path& folder, const ProgressFn& progress = {},
    WhenFolderRefuses when_refused = WhenFolderRefuses::fail,
    std::optional<PreparedKey> made_ahead = {});

// The two operations for callers that want a failure on the console, as one line
// "Encryption error: <text>" or "Decryption error: <text>" on standard output. decrypt_file
// writes beside the ".enc" file.
std::optional<std::filesystem::path> encrypt_file(const std::filesystem::path& file_path,
                                                  std::string_view password_utf8,
                                                  const std::filesystem::path& output_folder);
std::optional<std::filesystem::path> decrypt_file(const std::filesystem::path& file_path,
                                                  std::string_view password_utf8);

}  // namespace cloakwing
