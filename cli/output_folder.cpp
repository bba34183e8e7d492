#include "cli/output_folder.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/files/file_names.h"

namespace cloakwing::cli {

namespace fs = std::filesystem;
namespace {

// Another run can remove a folder between our making it and our locking it at most once per
// file it failed; a handful of rounds is plenty.
constexpr int kPrepareRounds = 16;

constexpr int kNoLock = -1;

enum class Levels { ready, vanished };

// Makes the missing levels of `absolute` one at a time, rather than create_directories, to
// know which are ours. `vanished` when a level another run removed went missing under us.
Result<Levels> make_levels(const fs::path& absolute, std::vector<fs::path>& made) {
    fs::path level;
    for (const fs::path& part : absolute) {
        level /= part;
        // A drive (C:) or a server (\\server) is no folder to make.
        if (part.empty() || level == absolute.root_name() || level == absolute.root_path()) {
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(level, error);
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) return Failure::io(utf8_of(level) + " is not a folder");
        // Making it would fail with "File exists", which blames nothing the user can see.
        if (fs::is_symlink(fs::symlink_status(level, error))) {
            return Failure::io(utf8_of(level) + " is a symbolic link to a missing folder");
        }
        const bool created = fs::create_directory(level, error);
        if (error == std::errc::no_such_file_or_directory) return Levels::vanished;
        if (error) return Failure::io(utf8_of(level) + ": " + error.message());
        // A level made again after another run removed it is still one level of ours.
        if (created && std::find(made.begin(), made.end(), level) == made.end()) {
            made.push_back(level);
        }
    }
    return Levels::ready;
}

#if defined(_WIN32)
// No folder locks on Windows: an empty folder of ours goes, as it always did.
int lock_in_use(const fs::path&, bool& vanished) {
    vanished = false;
    return kNoLock;
}
bool remove_if_unlocked(const fs::path& folder) {
    std::error_code error;
    return fs::remove(folder, error);
}
#else
// The folder open under a shared lock, or kNoLock when it is gone (or the file system has no
// locks, when nothing can be told and kNoLock does no harm).
int lock_in_use(const fs::path& folder, bool& vanished) {
    vanished = false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        vanished = errno == ENOENT;
        return kNoLock;
    }
    if (::flock(fd, LOCK_SH) != 0) {
        ::close(fd);
        return kNoLock;
    }
    // Removed between our open and our lock: the lock guards nothing.
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) != 0 || ::stat(folder.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(fd);
        vanished = true;
        return kNoLock;
    }
    return fd;
}

// Removes `folder` if it is empty and no run holds it, and says whether it is gone.
bool remove_if_unlocked(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removed = ::rmdir(folder.c_str()) == 0;
    ::close(fd);
    return removed;
}
#endif

}  // namespace

fs::path full_path(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) return path;
    // "a/link/.." need not be "a", so only "." goes when ".." is present.
    if (std::find(absolute.begin(), absolute.end(), fs::path("..")) != absolute.end()) {
        return absolute;
    }
    return absolute.lexically_normal();
}

Result<OutputFolder> OutputFolder::prepare(const fs::path& folder) {
    const fs::path absolute = full_path(folder);
    std::vector<fs::path> made;
    for (int round = 0; round < kPrepareRounds; ++round) {
        auto levels = make_levels(absolute, made);
        if (!levels) {
            OutputFolder(absolute, std::move(made), kNoLock).remove_if_unused();
            return levels.failure();
        }
        if (levels.value() == Levels::vanished) continue;
        bool vanished = false;
        const int lock_fd = lock_in_use(absolute, vanished);
        if (!vanished) return OutputFolder(absolute, std::move(made), lock_fd);
    }
    OutputFolder(absolute, std::move(made), kNoLock).remove_if_unused();
    return Failure::io(utf8_of(absolute) + ": removed by another run as soon as it was made");
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : path_(std::move(other.path_)),
      made_(std::move(other.made_)),
      lock_fd_(std::exchange(other.lock_fd_, kNoLock)) {}

OutputFolder::~OutputFolder() {
#if !defined(_WIN32)
    if (lock_fd_ != kNoLock) ::close(lock_fd_);
#endif
}

void OutputFolder::remove_if_unused() {
#if !defined(_WIN32)
    // Our own shared lock would keep us from taking the folder alone.
    if (lock_fd_ != kNoLock) ::close(std::exchange(lock_fd_, kNoLock));
#endif
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        // Removes only an empty folder no run holds; one still in use ends the climb.
        if (!remove_if_unlocked(*it)) return;
    }
    made_.clear();
}

}  // namespace cloakwing::cli
