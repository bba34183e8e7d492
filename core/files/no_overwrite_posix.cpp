#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/files/no_overwrite.h"

namespace cloakwing {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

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
                                        const std::filesystem::path& to,
                                        const PlaceholderNote& note) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return last_error();
    if (note) note(fd, to);
    ::close(fd);
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    const std::error_code error = last_error();
    ::unlink(to.c_str());
    return error;
}

}  // namespace

std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to, const PlaceholderNote& note) {
    std::error_code error = exclusive_rename(from, to);
    if (!error || !is_unsupported(error)) return error;
    // A hard link claims the name atomically too.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return {};
    }
    error = last_error();
    if (!is_unsupported(error)) return error;
    return rename_over_placeholder(from, to, note);
}

std::error_code link_no_replace(int fd, const std::filesystem::path& to) {
#if defined(__linux__)
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return last_error();
    // Without /proc only the direct form is left, and it wants CAP_DAC_READ_SEARCH.
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return {};
    return last_error();
#else
    (void)fd;
    (void)to;
    return std::make_error_code(std::errc::not_supported);
#endif
}

}  // namespace cloakwing
