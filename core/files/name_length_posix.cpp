#include <unistd.h>

#include "core/files/name_length.h"
#include "core/files/platform.h"

namespace cloakwing {

std::size_t longest_name_in(const std::filesystem::path& folder) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : kAnyNameLength;
}

std::size_t platform::name_length(std::string_view name_utf8) { return name_utf8.size(); }

std::optional<std::string_view> platform::refused_name(std::string_view) { return std::nullopt; }

std::optional<std::string> device_name_in(const std::filesystem::path&) { return std::nullopt; }

}  // namespace cloakwing
