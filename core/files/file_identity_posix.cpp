#include <sys/stat.h>

#include "core/files/file_identity.h"

namespace cloakwing {

std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::uint64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

bool reachable_by_other_names(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return false;
    return S_ISLNK(info.st_mode) || info.st_nlink > 1;
}

}  // namespace cloakwing
