#pragma once
// How paths become text and how output files are named.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace cloakwing {

// A path, or its final component, as UTF-8 text, and back.
std::string utf8_of(const std::filesystem::path& path);
std::string name_of(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view utf8);

// An encrypted file's name is its plain name with ".enc" added; ".enc", "..enc" and "...enc"
// name nothing a file could be called.
inline constexpr std::string_view kEncryptedSuffix = ".enc";
bool is_encrypted_file_name(std::string_view name);

// "report.pdf", 2 -> "report (2).pdf"; "report.pdf.enc", 2 -> "report (2).pdf.enc".
// The number goes before the last extension of the name, not counting a final ".enc".
// When the result would pass `longest` bytes, the stem is shortened at a character boundary
// to fit; the extension and the number stay.
inline constexpr std::size_t kAnyNameLength = std::string_view::npos;
std::string numbered_name(std::string_view name, int number,
                          std::size_t longest = kAnyNameLength);

}  // namespace cloakwing
