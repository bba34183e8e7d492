/*
 * Holders share a `flock` on the folder's descriptor and the remover asks for it alone, so
 * `remove_if_unheld` gives up while any hold stands; closing the descriptor lets go.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/files/folder_hold.h"

namespace cloakwing {

void FolderHold::release() {
    if (handle_ != kNone) ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

std::optional<FolderHold> FolderHold::take(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return FolderHold();
    }
    // Waits out a remover that has the lock, so the name must be checked afterwards.
    if (::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return FolderHold();
    }
    // Removed between our open and our lock: the lock guards nothing.
    struct stat held {
    }, named{};
    // Device and inode also tell apart a new folder made under the same name.
    if (::fstat(fd, &held) != 0 || ::stat(folder.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(fd);
        return std::nullopt;
    }
    return FolderHold(fd);
}

bool remove_if_unheld(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool removed = false;
    // `rmdir` itself refuses a folder with files in it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removed = ::rmdir(folder.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace cloakwing
