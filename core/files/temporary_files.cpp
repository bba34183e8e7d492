#include "core/files/temporary_files.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/base/random.h"
#include "core/files/file_names.h"
#include "core/files/platform.h"

namespace cloakwing {
namespace {

constexpr std::string_view kTemporaryPrefix = ".cloakwing-";
constexpr std::string_view kTemporarySuffix = ".part";
constexpr std::size_t kRandomBytes = 6;

}  // namespace

namespace platform {

Result<std::string> new_temporary_name() {
    auto random = random_bytes(kRandomBytes);
    if (!random) return random.failure();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(kTemporaryPrefix);
    for (const std::uint8_t byte : random.value()) {
        name += kHex[byte >> 4];
        name += kHex[byte & 0x0F];
    }
    return name + std::string(kTemporarySuffix);
}

Failure cannot_create_in(const std::filesystem::path& folder, int error) {
    return Failure::io("cannot create a file in " + utf8_of(folder) + ": " +
                       std::generic_category().message(error));
}

}  // namespace platform

bool is_our_temporary_name(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    return name.size() == 2 * kRandomBytes && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace cloakwing
