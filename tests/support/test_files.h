#pragma once
// Files as the tests make and check them, and the password the cases type: for every test
// program, GoogleTest or Qt Test.

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scoped_umask.h"
#include "tests/support/scratch_folder.h"

namespace cloakwing::testing_support {

// The password the cases encrypt and decrypt with; it passes the encryption rule.
inline constexpr std::string_view kPassword = "Secret#1";

// A file's whole content, byte for byte; throws when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Makes or replaces the file with exactly `bytes`; throws when it cannot be written.
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Every file and folder under `folder`, hidden ones included (leftovers must not escape a
// check), as paths relative to it; folders end in "/".
std::set<std::string> listing(const std::filesystem::path& folder);
// The one name in `folder` that starts as the program's named temporaries and their marks do
// (".cloakwing-") and ends in `suffix` (".part", ".lock"); empty when there is none.
std::filesystem::path ours_in(const std::filesystem::path& folder, std::string_view suffix);

// "a\nb\n" -> {"a", "b"}.
std::vector<std::string> lines_of(std::string_view text);

}  // namespace cloakwing::testing_support
