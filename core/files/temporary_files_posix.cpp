#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/file_names.h"
#include "core/files/platform.h"
#include "core/files/temporary_files.h"

namespace cloakwing {

using namespace platform;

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

}  // namespace cloakwing
