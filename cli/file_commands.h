#pragma once
// Encrypting or decrypting the files named on the command line, one after another: the path
// of each file written goes to standard output, one line each and nothing else, and each
// failure is one line on standard error; a failure does not stop the files after it.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace cloakwing::cli {

enum class Outcome { all_done, some_failed, interrupted };

Outcome encrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const std::filesystem::path& folder);

// Each plain file is written beside its ".enc" file and then moved into `folder`.
Outcome decrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const std::filesystem::path& folder);

}  // namespace cloakwing::cli
