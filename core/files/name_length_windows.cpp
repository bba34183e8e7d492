#include <windows.h>

#include "core/files/name_length.h"
#include "core/files/platform.h"

namespace cloakwing {

std::size_t longest_name_in(const std::filesystem::path&) {
    return MAX_PATH - 5;  // 255 UTF-16 units on NTFS, FAT and exFAT alike
}

std::size_t platform::name_length(std::string_view name_utf8) {
    return path_from_utf8(name_utf8).native().size();
}

}  // namespace cloakwing
