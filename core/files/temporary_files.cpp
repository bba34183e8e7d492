#include "core/files/temporary_files.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <system_error>

#include "core/base/random.h"
#include "core/files/file_names.h"
#include "core/files/platform.h"
#include "core/files/system_reason.h"

namespace cloakwing {
namespace {

constexpr std::string_view kTemporaryPrefix = ".cloakwing-";
constexpr std::string_view kTemporarySuffix = ".part";
constexpr std::string_view kMarkSuffix = ".lock";
constexpr std::size_t kRandomBytes = 6;

// ".cloakwing-<12 lower-case hex digits><suffix>", exactly.
bool is_our_name(std::string_view name, std::string_view suffix) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(suffix)) return false;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(suffix.size());
    return name.size() == 2 * kRandomBytes && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string with_suffix(std::string_view name, std::string_view from, std::string_view to) {
    assert(name.ends_with(from));
    name.remove_suffix(from.size());
    return std::string(name) + std::string(to);
}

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

std::string mark_name_for(std::string_view temporary_name) {
    return with_suffix(temporary_name, kTemporarySuffix, kMarkSuffix);
}

std::string temporary_name_for(std::string_view mark_name) {
    return with_suffix(mark_name, kMarkSuffix, kTemporarySuffix);
}

Failure cannot_create_in(const std::filesystem::path& folder, int error) {
    return Failure::io("cannot create a file in " + utf8_of(folder) + ": " +
                       system_reason({error, std::generic_category()}));
}

}  // namespace platform

bool is_our_temporary_name(std::string_view name) { return is_our_name(name, kTemporarySuffix); }

bool is_our_mark_name(std::string_view name) { return is_our_name(name, kMarkSuffix); }

}  // namespace cloakwing
