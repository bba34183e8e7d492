#include "core/files/no_overwrite.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace cloakwing {

#if defined(_WIN32)

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return {static_cast<int>(error), std::system_category()};
}

#else

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// EPERM too: a VM shared folder says "Operation not permitted" for a hard link it cannot
// make, and a FUSE mount for a rename flag it does not know.
bool is_unsupported_errno(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EPERM;
}

std::error_code exclusive_rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
#if defined(__APPLE__)
    if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return {};
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
#endif
    return last_error();
}

// The placeholder is made by us and nobody else can have made it, so renaming over it
// replaces nothing of anyone's.
std::error_code rename_over_placeholder(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return last_error();
    ::close(fd);
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    const std::error_code error = last_error();
    ::unlink(to.c_str());
    return error;
}

}  // namespace

#if defined(__linux__)
bool is_unsupported(std::error_code error) {
    return error.category() == std::generic_category() && is_unsupported_errno(error.value());
}
#endif

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    std::error_code error = exclusive_rename(from, to);
    if (!error || !is_unsupported_errno(error.value())) return error;
    // A hard link claims the name atomically too.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return {};
    }
    error = last_error();
    if (!is_unsupported_errno(error.value())) return error;
    return rename_over_placeholder(from, to);
}

#if defined(__linux__)
std::error_code link_no_replace(int fd, const std::filesystem::path& to) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return last_error();
    // Without /proc only the direct form is left, and it wants CAP_DAC_READ_SEARCH.
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return {};
    return last_error();
}
#endif

#endif

}  // namespace cloakwing
