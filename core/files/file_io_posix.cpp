#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#endif

#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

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

#if defined(__linux__)
// The kernel's form of an access ACL (linux/posix_acl_xattr.h): a version word, then entries
// of a tag, the permission bits and an id, little-endian.
constexpr std::string_view kAccessAclName = "system.posix_acl_access";
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclGroupOwner = 0x04;
constexpr std::size_t kAclHeaderBytes = 4;
constexpr std::size_t kAclEntryBytes = 8;
constexpr std::size_t kMostAclBytes = 4096;

std::uint32_t little_endian(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

// With an ACL, a file's group bits are the ACL's mask: what named users and groups may at most
// have, not what the owning group has. This is the owning group's own entry, nothing when
// there is no ACL, and no bits at all for one too large or too strange to read.
std::optional<mode_t> acl_owning_group_bits(int fd) {
    std::array<unsigned char, kMostAclBytes> acl{};
    const ssize_t length = ::fgetxattr(fd, kAccessAclName.data(), acl.data(), acl.size());
    if (length < 0) return errno == ERANGE ? std::optional<mode_t>(0) : std::nullopt;
    if (static_cast<std::size_t>(length) < kAclHeaderBytes ||
        little_endian(acl.data(), kAclHeaderBytes) != kAclVersion) {
        return 0;
    }
    for (std::size_t at = kAclHeaderBytes; at + kAclEntryBytes <= static_cast<std::size_t>(length);
         at += kAclEntryBytes) {
        if (little_endian(&acl[at], 2) == kAclGroupOwner) {
            return static_cast<mode_t>(little_endian(&acl[at + 2], 2) & 07) << 3;
        }
    }
    return 0;
}
#endif

// The read and write bits that the owning group and others really have: under an ACL the
// mode's group bits say too much, and are narrowed to the owning group's entry.
fs::perms read_write_bits(int fd, mode_t mode) {
#if defined(__linux__)
    if (const auto owning_group = acl_owning_group_bits(fd)) {
        mode = (mode & ~S_IRWXG) | (mode & *owning_group);
    }
#else
    (void)fd;
#endif
    return static_cast<fs::perms>(mode) & kReadWriteBits;
}

// FAT keeps modification times to 2 seconds and exFAT without a change time; what a FUSE
// mount keeps depends on the program behind it, so it counts as coarse too.
bool has_coarse_times(int fd) {
#if defined(__linux__)
    constexpr long kExfatMagic = 0x2011BAB0;
    constexpr long kFuseMagic = 0x65735546;
    struct statfs where {};
    if (::fstatfs(fd, &where) != 0) return true;
    const long type = static_cast<long>(where.f_type);
    return type == MSDOS_SUPER_MAGIC || type == kExfatMagic || type == kFuseMagic;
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

// Opening a socket says "no such device or address", and a loop of symbolic links reads as
// any other failure to the front ends that show it as "not an encrypted file".
std::optional<std::string_view> what_is_there_instead(const fs::path& path, int error) {
    if (error == ELOOP) return "too many levels of symbolic links";
    struct stat info {};
    if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
        return "it is a socket";
    }
    return std::nullopt;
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
    facts.identity = identity_from(info);
    facts.permissions = read_write_bits(fd, info.st_mode);
    facts.fixed_size = !is_kernel_file(fd);
    facts.coarse_times = has_coarse_times(fd);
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

// Linux shows the mask in /proc; elsewhere, or without /proc, it can only be read by setting
// it, and an owner-only mask is set meanwhile, so that a file another thread makes in that
// instant is never more open than meant.
fs::perms creation_mask() {
#if defined(__linux__)
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::array<char, 4096> text{};
        const ssize_t got = ::read(fd, text.data(), text.size());
        ::close(fd);
        const std::string_view status(text.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
        constexpr std::string_view kField = "\nUmask:\t";
        if (const auto at = status.find(kField); at != std::string_view::npos) {
            const char* from = status.data() + at + kField.size();
            unsigned mask = 0;
            const auto [end, error] = std::from_chars(from, status.data() + status.size(), mask, 8);
            if (error == std::errc{} && end != from) {
                return static_cast<fs::perms>(mask) & fs::perms::all;
            }
        }
    }
#endif
    const mode_t mask = ::umask(S_IRWXG | S_IRWXO);
    ::umask(mask);
    return static_cast<fs::perms>(mask) & fs::perms::all;
}

// A folder we may write in but not read (a drop box, 0333) cannot be opened to flush it, and
// some file systems (some FUSE mounts, network shares) cannot flush folders at all: there the
// rename is as durable as the file system makes it, as with any other program. Any other
// refusal, above all EIO after the file system gave up, means the new name may be lost.
int sync_folder(const OpenFolder& folder) {
    if (!folder.flushable()) return 0;
    int result = ::fsync(folder.fd());
    const int error = errno;
    if (result != 0 &&
        (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS)) {
        result = 0;
    }
    errno = error;
    return result;
}

int remove_name(const OpenFolder& folder, const fs::path& name) {
    return ::unlinkat(folder.fd(), name.c_str(), 0);
}

bool renames_open_files() { return true; }

int create_anonymous(const OpenFolder& folder) {
#if defined(O_TMPFILE)
    return ::openat(folder.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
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

// The descriptor's own entry under /proc opens the file anew, even one with no name; without
// /proc (macOS, a chroot), a duplicate shares the offset, which reading at offsets ignores.
int reopen_for_reading(int fd, const OpenFolder& folder, const fs::path& name) {
    if (!name.empty())
        return ::openat(folder.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    const int reopened = ::open(own.c_str(), O_RDONLY | O_CLOEXEC);
    if (reopened >= 0) return reopened;
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void drop_cached_pages(int fd) {
#if defined(POSIX_FADV_DONTNEED)
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
#else
    (void)fd;
#endif
}

}  // namespace cloakwing::platform
