#include "core/files/name_length.h"

#include <string>

#include "core/files/platform.h"

namespace cloakwing {

Failure name_too_long(const std::filesystem::path& folder, std::string_view name_utf8) {
    return Failure::io("file name too long for " + utf8_of(folder) + ": " + std::string(name_utf8));
}

Status check_output_name(const std::filesystem::path& folder, std::string_view name_utf8) {
    if (platform::name_length(name_utf8) > longest_name_in(folder)) {
        return name_too_long(folder, name_utf8);
    }
    return success();
}

}  // namespace cloakwing
