#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/files/no_overwrite.h"

namespace cloakwing {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code exclusive_rename(int dir, const char* from, const char* to) {
#if defined(__APPLE__)
    if (::renameatx_np(dir, from, dir, to, RENAME_EXCL) == 0) return {};
#else
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return {};
#endif
    return last_error();
}

// Whether `name` in `dir` is still the placeholder open as `fd`: the same file, still empty.
// Anything else took the name after we claimed it, and is not ours to replace or remove.
bool still_our_placeholder(int dir, const char* name, int fd) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(named.st_mode) && held.st_dev == named.st_dev && held.st_ino == named.st_ino &&
           named.st_size == 0;
}

// Claims `to` with an empty placeholder of our own, marked (note), and renames over it once it
// is certain that what stands there is still that placeholder. A file another program saved
// under the name in between is kept, and so the naming fails.
std::error_code rename_over_placeholder(int dir, const char* from, const char* to,
                                        const PlaceholderNote& note) {
    const int fd = ::openat(dir, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return last_error();
    const bool marked = !note || note(fd, to);
    if (!marked || !still_our_placeholder(dir, to, fd)) {
        if (still_our_placeholder(dir, to, fd)) ::unlinkat(dir, to, 0);
        ::close(fd);
        return make_error_code(NamingError::name_taken_meanwhile);
    }
    std::error_code error;
    if (::renameat(dir, from, dir, to) != 0) {
        error = last_error();
        if (still_our_placeholder(dir, to, fd)) ::unlinkat(dir, to, 0);
    }
    ::close(fd);
    return error;
}

}  // namespace

std::error_code rename_no_replace(const OpenFolder& folder, const std::filesystem::path& from,
                                  const std::filesystem::path& to, const PlaceholderNote& note) {
    const int dir = folder.fd();
    std::error_code error = exclusive_rename(dir, from.c_str(), to.c_str());
    if (!error || !is_unsupported(error)) return error;
    // A hard link claims the name atomically too; the temporary's name must then go, or the
    // whole file stays under it as well.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
        if (::unlinkat(dir, from.c_str(), 0) == 0) return {};
        // The temporary keeps the file, and its mark stays for a later run to sweep it.
        ::unlinkat(dir, to.c_str(), 0);
        return make_error_code(NamingError::temporary_left);
    }
    error = last_error();
    if (!is_unsupported(error)) return error;
    return rename_over_placeholder(dir, from.c_str(), to.c_str(), note);
}

std::error_code link_no_replace(int fd, const OpenFolder& folder, const std::filesystem::path& to) {
#if defined(__linux__)
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder.fd(), to.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return {};
    }
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return last_error();
    // Without /proc only the direct form is left, and it wants CAP_DAC_READ_SEARCH.
    if (::linkat(fd, "", folder.fd(), to.c_str(), AT_EMPTY_PATH) == 0) return {};
    return last_error();
#else
    (void)fd;
    (void)folder;
    (void)to;
    return std::make_error_code(std::errc::not_supported);
#endif
}

}  // namespace cloakwing
