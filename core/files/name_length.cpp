#include "core/files/name_length.h"

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cloakwing {

std::size_t longest_name_in(const std::filesystem::path& folder) {
#if defined(_WIN32)
    (void)folder;
    return MAX_PATH - 5;  // 255 UTF-16 units on NTFS, FAT and exFAT alike
#else
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : kAnyNameLength;
#endif
}

namespace {

std::size_t name_length(std::string_view name_utf8) {
#if defined(_WIN32)
    return path_from_utf8(name_utf8).native().size();
#else
    return name_utf8.size();
#endif
}

}  // namespace

Failure name_too_long(const std::filesystem::path& folder, std::string_view name_utf8) {
    return Failure::io("file name too long for " + utf8_of(folder) + ": " + std::string(name_utf8));
}

Status check_output_name(const std::filesystem::path& folder, std::string_view name_utf8) {
    if (name_length(name_utf8) > longest_name_in(folder)) return name_too_long(folder, name_utf8);
    return success();
}

}  // namespace cloakwing
