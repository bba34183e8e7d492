#pragma once
// cli/: cloakwing-cli over the same core. cli/commands: what the arguments ask for, the output
// folder, and each file's report line; cli/console: the console's parts.
//
// Encrypting or decrypting the files named on the command line, one after another: the path
// of each file written goes to standard output and nothing else, and each failure is one line
// on standard error that names the file; a failure does not stop the files after it.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "cli/commands/arguments.h"
#include "core/file_operations.h"

namespace cloakwing::cli {

enum class Outcome { all_done, some_failed, interrupted };

// Each result goes into `folder` and nowhere else; with ReadBack::verify, each is proven first.
Outcome encrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const std::filesystem::path& folder, PathEnding ending,
                      ReadBack read_back = ReadBack::skip);
Outcome decrypt_files(std::span<const std::string> files, std::string_view password_utf8,
                      const std::filesystem::path& folder, PathEnding ending,
                      ReadBack read_back = ReadBack::skip);

}  // namespace cloakwing::cli
