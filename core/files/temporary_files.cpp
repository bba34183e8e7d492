#include "core/files/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "core/files/file_names.h"
#include "core/base/random.h"

namespace cloakwing {
namespace {

constexpr std::string_view kTemporaryPrefix = ".cloakwing-";
constexpr std::string_view kTemporarySuffix = ".part";
constexpr std::size_t kRandomBytes = 6;
constexpr int kCreateAttempts = 8;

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

}  // namespace

bool is_our_temporary_name(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
    name.remove_prefix(kTemporaryPrefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    return name.size() == 2 * kRandomBytes && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

#if defined(_WIN32)

// Windows removes nothing that is open, and its writers are not killed halfway in practice
// the way a Unix process is; no lock is taken there.
Result<int> create_locked_temporary(const std::filesystem::path& folder,
                                    std::filesystem::path& path) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        auto name = new_temporary_name();
        if (!name) return name.failure();
        path = folder / name.value();
        const int fd =
            _wopen(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return cannot_create_in(folder, errno);
    }
    return Failure::io("cannot create a temporary file in " + utf8_of(folder));
}

void remove_abandoned_temporaries(const std::filesystem::path&) {}

#else

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when `name` in `folder_fd` is still the file open as `fd`: someone who removed it
// between our open and our lock leaves us holding a file that has no name any more.
bool still_named(int folder_fd, const char* name, int fd) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named);
}

enum class Lock { taken, held_by_another, unavailable };

Lock try_lock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Lock::held_by_another : Lock::unavailable;
    }
    return Lock::taken;
}

}  // namespace

Result<int> create_locked_temporary(const std::filesystem::path& folder,
                                    std::filesystem::path& path) {
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return cannot_create_in(folder, errno);
    Result<int> created = Failure::io("cannot create a temporary file in " + utf8_of(folder));
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        auto name = new_temporary_name();
        if (!name) {
            created = name.failure();
            break;
        }
        const char* base = name.value().c_str();
        const int fd = ::openat(folder_fd, base, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            created = cannot_create_in(folder, errno);
            break;
        }
        // Where nobody can lock, nobody removes it either; a sweeper that got in first gets
        // this one, and we draw a new name.
        const Lock lock = try_lock(fd);
        if (lock == Lock::held_by_another || !still_named(folder_fd, base, fd)) {
            ::close(fd);
            continue;
        }
        path = folder / name.value();
        created = fd;
        break;
    }
    ::close(folder_fd);
    return created;
}

void remove_abandoned_temporaries(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int folder_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_our_temporary_name(entry->d_name)) continue;
        // Read and write: on NFS an exclusive lock needs a file open for writing.
        const int fd = ::openat(folder_fd, entry->d_name,
                                O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && try_lock(fd) == Lock::taken &&
            still_named(folder_fd, entry->d_name, fd)) {
            ::unlinkat(folder_fd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

#endif

}  // namespace cloakwing
