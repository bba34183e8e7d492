#include <system_error>

#include "ui/file_identity.h"

namespace cloakwing {

// Without an inode at hand, the size and the last write stand for the file.
std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    return FileIdentity{0, 0, size, static_cast<std::int64_t>(written.time_since_epoch().count())};
}

bool reachable_by_other_names(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_symlink(file, error)) return true;
    const auto links = std::filesystem::hard_link_count(file, error);
    return !error && links > 1;
}

}  // namespace cloakwing
