#include <windows.h>

#include "core/files/name_length.h"
#include "core/files/platform.h"
#include "core/files/windows_names.h"

namespace cloakwing {

std::size_t longest_name_in(const std::filesystem::path&) {
    return MAX_PATH - 5;  // 255 UTF-16 units on NTFS, FAT and exFAT alike
}

std::size_t platform::name_length(std::string_view name_utf8) {
    return path_from_utf8(name_utf8).native().size();
}

std::optional<std::string_view> platform::refused_name(std::string_view name_utf8) {
    return windows_name_problem(name_utf8);
}

// Any part, not only the last: "aux" cannot be made as a folder, so "aux\x" cannot be reached.
std::optional<std::string> device_name_in(const std::filesystem::path& path) {
    for (const std::filesystem::path& part : path.relative_path()) {
        const std::string name = utf8_of(part);
        if (is_windows_device_name(name)) return name + " is a reserved device name on Windows";
    }
    return std::nullopt;
}

}  // namespace cloakwing
