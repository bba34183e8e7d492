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

#include "result.h"

namespace cloakwing {

namespace fs = std::filesystem;

// Called as the bytes of the input go through; returning false abandons the operation, which
// then fails with Failure::Kind::cancelled and leaves nothing behind.
using ProgressFn = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Encrypts `file_path` into `output_folder`/<name>.enc (or a numbered free name) and returns
// the path written.
Result<fs::path> try_encrypt_file(const fs::path& file_path, std::string_view password_utf8,
                                  const fs::path& output_folder, const ProgressFn& progress = {});

// Decrypts a ".enc" file into the same folder, under its name without ".enc" (or a numbered
// free name), and returns the path written.
Result<fs::path> try_decrypt_file(const fs::path& file_path, std::string_view password_utf8,
                                  const ProgressFn& progress = {});

// Decrypts a ".enc" file into `folder` (never overwriting). When `folder` cannot take a file,
// the result goes beside the ".enc" file instead: that is no failed decryption, and
// `move_failure` says why it is not in `folder`.
struct DecryptedFile {
    fs::path path;
    std::optional<Failure> move_failure;
};
Result<DecryptedFile> try_decrypt_into_folder(const fs::path& file_path,
                                              std::string_view password_utf8,
                                              const fs::path& folder,
                                              const ProgressFn& progress = {});

// The same operations for callers that want the failure on the console, as one line
// "Encryption error: <text>" or "Decryption error: <text>" on standard output.
std::optional<fs::path> encrypt_file(const fs::path& file_path, std::string_view password_utf8,
                                     const fs::path& output_folder);
std::optional<fs::path> decrypt_file(const fs::path& file_path, std::string_view password_utf8);

}  // namespace cloakwing
