#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>

#include "core/files/platform.h"

namespace cloakwing::platform {

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kReadWriteBits = fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::group_write |
                                     fs::perms::others_read | fs::perms::others_write;

// Whether `fd` lies on one of the kernel's own file systems, whose files are made as they are
// read: their size is 0 or a page, whatever they hold.
bool is_kernel_file(int fd) {
#if defined(__linux__)
    struct statfs where {};
    if (::fstatfs(fd, &where) != 0) return false;
    switch (where.f_type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
#else
    (void)fd;
    return false;
#endif
}

}  // namespace

// Non-blocking, so that a FIFO or a device cannot hang the open; the caller then refuses
// anything but a regular file.
int open_for_reading(const fs::path& p) {
    return ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

bool names_no_file(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENXIO ||
           error == ENODEV || error == ENAMETOOLONG || error == EISDIR;
}

void make_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

bool regular_file_facts(int fd, FileFacts& facts) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    facts.size = static_cast<std::uint64_t>(info.st_size);
    facts.permissions = static_cast<fs::perms>(info.st_mode) & kReadWriteBits;
#if defined(__APPLE__)
    facts.times = {info.st_mtimespec.tv_sec, info.st_mtimespec.tv_nsec, info.st_ctimespec.tv_sec,
                   info.st_ctimespec.tv_nsec};
#else
    facts.times = {info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ctim.tv_sec,
                   info.st_ctim.tv_nsec};
#endif
    facts.fixed_size = !is_kernel_file(fd);
    return true;
}

long long read_some(int fd, std::uint8_t* buffer, std::size_t n) { return ::read(fd, buffer, n); }

long long read_at(int fd, std::uint8_t* buffer, std::size_t n, std::uint64_t offset) {
    return ::pread(fd, buffer, n, static_cast<off_t>(offset));
}

long long write_some(int fd, const std::uint8_t* bytes, std::size_t n) {
    return ::write(fd, bytes, n);
}

// Where the range call is missing or refused, the flush at commit does it all.
void start_write_back(int fd, std::uint64_t from, std::uint64_t length) {
#if defined(__linux__)
    (void)::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(length),
                            SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)from;
    (void)length;
#endif
}

int sync_file(int fd) {
#if defined(__APPLE__)
    // On macOS fsync leaves the data in the drive's cache; only F_FULLFSYNC reaches the
    // medium. Some file systems refuse it, and then fsync is the best there is.
    if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
    return ::fsync(fd);
}

int set_permissions(int fd, fs::perms permissions) {
    return ::fchmod(fd, static_cast<mode_t>(permissions & kReadWriteBits));
}

int close_file(int fd) { return ::close(fd); }

// A folder we may write in but not read (a drop box, 0333) cannot be opened to flush it, and
// some file systems (some FUSE mounts, network shares) cannot flush folders at all: there the
// rename is as durable as the file system makes it, as with any other program. Any other
// refusal, above all EIO after the file system gave up, means the new name may be lost.
int sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? 0 : -1;
    int result = ::fsync(fd);
    const int error = errno;
    if (result != 0 &&
        (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS)) {
        result = 0;
    }
    ::close(fd);
    errno = error;
    return result;
}

bool renames_open_files() { return true; }

int create_anonymous(const fs::path& folder) {
#if defined(O_TMPFILE)
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// An old kernel says EISDIR for O_TMPFILE.
bool cannot_make_anonymous(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL ||
           error == ENOSYS;
}

}  // namespace cloakwing::platform
