// macOS marks a file hidden with a file flag. Elsewhere there is no mark on the file itself:
// the file managers built on GLib (GNOME Files, Thunar, pcmanfm) and KDE's read a list of
// names to leave out, one a line, from a file called ".hidden" in the folder.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/files/hide_file.h"

#if !defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>

#include <string_view>

#include "core/files/file_names.h"
#endif

namespace cloakwing {
namespace {

// The reason alone: whoever reports it adds the file.
Failure system_failure(int error, const std::string& doing = {}) {
    const std::string reason = std::error_code(error, std::system_category()).message();
    return Failure::io(doing.empty() ? reason : doing + ": " + reason);
}

}  // namespace

#if defined(__APPLE__)

Status hide_file(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return system_failure(errno);
    // Finder reads UF_HIDDEN; the other flags the file already has must survive.
    if (::chflags(file.c_str(), info.st_flags | UF_HIDDEN) != 0) return system_failure(errno);
    return success();
}

#else

namespace {

constexpr char kHiddenListName[] = ".hidden";
constexpr mode_t kHiddenListMode = 0644;  // as file managers write it: the folder's to read
constexpr std::size_t kReadChunk = 64 * 1024;

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The list, made if missing. Never through a link, and never a FIFO or device left in its
// place: the name of a file from a shared folder must not be written into some other file.
int open_hidden_list(const std::filesystem::path& list, bool& made) {
    constexpr int kFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(list.c_str(), kFlags | O_CREAT | O_EXCL, kHiddenListMode);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(list.c_str(), kFlags);
    return fd;
}

Result<std::string> read_whole(int fd) {
    std::string text;
    char chunk[kReadChunk];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return system_failure(errno, "cannot read the folder's .hidden list");
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
        offset += got;
    }
}

bool lists(std::string_view text, std::string_view name) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A list written on Windows ends its lines with CR LF; the name is still listed.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line == name) return true;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

Status hide_file(const std::filesystem::path& file) {
    const std::string name = name_of(file);
    // One name a line: a name holding a line break would list two names, neither this file.
    if (name.find('\n') != std::string::npos) {
        return Failure::io(
            "a name with a line break cannot be listed in the folder's .hidden file");
    }
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return system_failure(errno);
    // A dot-name is hidden already, by the same file managers.
    if (name.starts_with('.')) return success();

    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    bool made = false;
    const Descriptor list(open_hidden_list(folder / kHiddenListName, made));
    if (list.get() < 0) return system_failure(errno, "cannot open the folder's .hidden list");
    struct stat list_info {};
    if (::fstat(list.get(), &list_info) != 0) return system_failure(errno);
    if (!S_ISREG(list_info.st_mode)) {
        return Failure::io("the folder's .hidden is not a file");
    }
    // The mode asked for, whatever the process's mask: every program of the user reads it.
    if (made && ::fchmod(list.get(), kHiddenListMode) != 0) return system_failure(errno);
    // Two of our own Hides at once must not both find the name missing and list it twice.
    while (::flock(list.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return system_failure(errno, "cannot lock the folder's .hidden list");
    }
    auto text = read_whole(list.get());
    if (!text) return text.failure();
    if (lists(text.value(), name)) return success();

    // One write of the whole line to a file opened for appending: it goes to the end as one
    // piece, after whatever another program appended meanwhile, and no line already there is
    // touched. Writing a new list beside it and renaming would lose such a line, and would
    // give the list a new owner and mode and break a link to it.
    std::string line;
    if (!text.value().empty() && !text.value().ends_with('\n')) line += '\n';
    line += name;
    line += '\n';
    ssize_t put = 0;
    do {
        put = ::write(list.get(), line.data(), line.size());
    } while (put < 0 && errno == EINTR);
    if (put < 0) return system_failure(errno, "cannot write the folder's .hidden list");
    if (static_cast<std::size_t>(put) != line.size()) {
        // The disk filled mid-line: take the piece back, so no half name lists another file;
        // if even that fails, the list is said to be damaged rather than merely unwritten.
        if (::ftruncate(list.get(), static_cast<off_t>(text.value().size())) != 0) {
            return system_failure(errno, "cannot repair the folder's .hidden list");
        }
        return system_failure(ENOSPC, "cannot write the folder's .hidden list");
    }
    if (::fsync(list.get()) != 0)
        return system_failure(errno, "cannot write the folder's .hidden list");
    return success();
}

#endif

}  // namespace cloakwing
