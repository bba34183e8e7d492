#pragma once
// An output folder, opened once before anything is written in it. On POSIX systems every name
// in it is then made, renamed and removed relative to that open folder, so that a folder moved
// away mid-run, with a symbolic link put in its place, cannot turn the output elsewhere; on
// Windows each call looks the path up anew.
//
// Opening refuses a folder that others could use against the user, with the rule ssh applies
// to its own files: one owned by another user (root excepted), or one that others may write
// to without the sticky bit, since whoever may rename in a folder may put their own files and
// links under the names the program then uses. A folder whose last part is a symbolic link is
// refused too unless the user named that folder explicitly (FinalLink::follow): a folder the
// program chose by its fixed name is no place to follow a link someone else planted there.

#include <filesystem>
#include <utility>

#include "core/base/result.h"

namespace cloakwing {

enum class FinalLink {
    refuse,  // a folder of the program's own choosing ("DecryptedFiles")
    follow,  // a folder the user named
};

class OpenFolder {
  public:
    static Result<OpenFolder> open(const std::filesystem::path& folder, FinalLink link);
    OpenFolder(OpenFolder&& other) noexcept
        : fd_(std::exchange(other.fd_, kNone)),
          flushable_(other.flushable_),
          path_(std::move(other.path_)) {}
    OpenFolder& operator=(OpenFolder&&) = delete;
    ~OpenFolder();

    // The open folder (POSIX), or kNone where each call goes by the path (Windows).
    int fd() const { return fd_; }
    // False where the folder could only be opened to name files in, not to flush it (a folder
    // the user may write in but not read, 0333).
    bool flushable() const { return flushable_; }
    // The path it was opened by, for what the user is shown.
    const std::filesystem::path& path() const { return path_; }

    static constexpr int kNone = -1;

  private:
    OpenFolder(int fd, bool flushable, std::filesystem::path path)
        : fd_(fd), flushable_(flushable), path_(std::move(path)) {}
    int fd_;
    bool flushable_;
    std::filesystem::path path_;
};

}  // namespace cloakwing
