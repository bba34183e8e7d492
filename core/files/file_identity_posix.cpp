/*
 * Builds a FileIdentity from what POSIX stat reports, and tells whether a file's content has other
 * names. identity_of looks a path up and leaves the conversion to identity_from.
 */
#include <sys/stat.h>

#include "core/files/file_identity.h"
#include "core/files/platform.h"

namespace cloakwing {

namespace platform {

FileIdentity identity_from(const struct ::stat& info) {
#if defined(__APPLE__)
    const FileTimes times{info.st_mtimespec.tv_sec, info.st_mtimespec.tv_nsec,
                          info.st_ctimespec.tv_sec, info.st_ctimespec.tv_nsec};
#else
    const FileTimes times{info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ctim.tv_sec,
                          info.st_ctim.tv_nsec};
#endif
    // The casts are needed: braces refuse to narrow signed fields such as st_size.
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size), times,
            static_cast<std::uint64_t>(info.st_nlink)};
}

}  // namespace platform

std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return platform::identity_from(info);
}

bool reachable_by_other_names(const std::filesystem::path& file) {
    struct stat info {};
    // lstat looks at the name itself; stat would follow a symbolic link, and S_ISLNK could never
    // be true.
    if (::lstat(file.c_str(), &info) != 0) return false;
    return S_ISLNK(info.st_mode) || info.st_nlink > 1;
}

}  // namespace cloakwing
