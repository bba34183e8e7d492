#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>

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

bool write_at(int fd, std::string_view text, off_t offset) {
    while (!text.empty()) {
        const ssize_t put = ::pwrite(fd, text.data(), text.size(), offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(put));
        offset += put;
    }
    return true;
}

// A mark holds kMarkText and, while a placeholder waits for the temporary, one line
// "<device> <inode> <mtime seconds> <mtime nanoseconds>" and the placeholder's name to the end.
constexpr std::size_t kLongestMark = 4096;

std::string read_mark(int fd) {
    std::string text(kLongestMark, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got =
            ::pread(fd, text.data() + filled, text.size() - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    return text;
}

struct Placeholder {
    struct stat facts {};
    std::string name;
};

std::string claim_line(const struct stat& facts) {
    return std::to_string(facts.st_dev) + ' ' + std::to_string(facts.st_ino) + ' ' +
           std::to_string(facts.st_mtim.tv_sec) + ' ' + std::to_string(facts.st_mtim.tv_nsec) +
           '\n';
}

// Takes a number and the `separator` after it from the front of `text`.
template <class Number>
bool take_number(std::string_view& text, Number& number, char separator) {
    const char* const end = text.data() + text.size();
    const auto [after, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc{} || after == end || *after != separator) return false;
    text.remove_prefix(static_cast<std::size_t>(after - text.data()) + 1);
    return true;
}

std::optional<Placeholder> recorded_placeholder(std::string_view mark_text) {
    std::string_view claim = mark_text.substr(kMarkText.size());
    Placeholder placeholder;
    struct stat& facts = placeholder.facts;
    if (!take_number(claim, facts.st_dev, ' ') || !take_number(claim, facts.st_ino, ' ') ||
        !take_number(claim, facts.st_mtim.tv_sec, ' ') ||
        !take_number(claim, facts.st_mtim.tv_nsec, '\n') || claim.empty() ||
        claim.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    placeholder.name = claim;
    return placeholder;
}

// Removes the recorded placeholder if it is still there as it was made: empty, and the same
// file with the same time. A user's file that took its name since is another file.
void remove_placeholder(int folder_fd, const Placeholder& placeholder) {
    struct stat now {};
    if (::fstatat(folder_fd, placeholder.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISREG(now.st_mode) && now.st_size == 0 && same_file(now, placeholder.facts) &&
        now.st_mtim.tv_sec == placeholder.facts.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == placeholder.facts.st_mtim.tv_nsec) {
        ::unlinkat(folder_fd, placeholder.name.c_str(), 0);
    }
}

// `name` in `folder_fd` opened for taking its lock: read and write, since on NFS an exclusive
// lock needs a file open for writing. -1 unless it is a regular file.
int open_to_lock(int folder_fd, const char* name) {
    const int fd =
        ::openat(folder_fd, name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Removes the temporary of a mark whose writer is gone, and the placeholder the mark records;
// true when the temporary is gone.
bool remove_temporary(int folder_fd, std::string_view mark_text, const std::string& name) {
    const int fd = open_to_lock(folder_fd, name.c_str());
    if (fd < 0) return errno == ENOENT;
    bool removed = false;
    if (try_lock(fd) == Lock::taken && still_named(folder_fd, name.c_str(), fd)) {
        // With its temporary still there, the placeholder was never renamed over.
        if (auto placeholder = recorded_placeholder(mark_text)) {
            remove_placeholder(folder_fd, *placeholder);
        }
        removed = ::unlinkat(folder_fd, name.c_str(), 0) == 0;
    }
    ::close(fd);
    return removed;
}

void remove_if_abandoned(int folder_fd, const char* mark_name) {
    const int mark = open_to_lock(folder_fd, mark_name);
    if (mark < 0) return;
    if (try_lock(mark) == Lock::taken && still_named(folder_fd, mark_name, mark)) {
        const std::string text = read_mark(mark);
        // Without our text it is no mark of ours, only named like one. Empty, it is one whose
        // writer died before writing to it, before making its temporary; or one whose writer
        // has not locked it yet, which then finds it gone and makes another (create_mark).
        if (text.empty()) {
            ::unlinkat(folder_fd, mark_name, 0);
        } else if (text.starts_with(kMarkText) &&
                   remove_temporary(folder_fd, text, temporary_name_for(mark_name))) {
            ::unlinkat(folder_fd, mark_name, 0);
        }
    }
    ::close(mark);
}

// Makes and locks the mark `name`; -1 with errno EEXIST when the name is taken or a sweeper
// holds it.
int create_mark(int folder_fd, const char* name) {
    const int fd = ::openat(folder_fd, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    // A sweeper that got in before our text leaves it alone, and so can we.
    if (try_lock(fd) == Lock::held_by_another || !write_at(fd, kMarkText, 0)) {
        const int error = errno == EWOULDBLOCK ? EEXIST : errno;
        ::unlinkat(folder_fd, name, 0);
        ::close(fd);
        errno = error;
        return -1;
    }
    // Until it was locked it was an empty mark that a sweeper may have taken for a dead
    // writer's and removed; the name is then no longer ours to remove either.
    if (!still_named(folder_fd, name, fd)) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

}  // namespace

Result<NamedTemporary> create_locked_temporary(const OpenFolder& open_folder) {
    const std::filesystem::path& folder = open_folder.path();
    const int folder_fd = open_folder.fd();
    Result<NamedTemporary> created =
        Failure::io("cannot create a temporary file in " + utf8_of(folder));
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        auto name = new_temporary_name();
        if (!name) {
            created = name.failure();
            break;
        }
        // The mark first: a temporary without one is nobody's to remove.
        const std::string mark_name = mark_name_for(name.value());
        const int mark = create_mark(folder_fd, mark_name.c_str());
        if (mark < 0 && errno == EEXIST) continue;
        if (mark < 0) {
            created = cannot_create_in(folder, errno);
            break;
        }
        const char* base = name.value().c_str();
        const int fd = ::openat(folder_fd, base, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const int error = errno;
        // Where nobody can lock, nobody removes it either.
        if (fd >= 0 && try_lock(fd) != Lock::held_by_another && still_named(folder_fd, base, fd)) {
            created = NamedTemporary{fd, mark, folder / name.value(), folder / mark_name};
            break;
        }
        if (fd >= 0) ::close(fd);
        ::unlinkat(folder_fd, mark_name.c_str(), 0);
        ::close(mark);
        if (fd < 0 && error != EEXIST) {
            created = cannot_create_in(folder, error);
            break;
        }
    }
    return created;
}

// The leading dot hid it, and the final name has none.
void platform::make_visible(int) {}

bool note_placeholder(int mark_fd, int placeholder_fd, const std::filesystem::path& placeholder) {
    struct stat facts {};
    if (mark_fd < 0 || ::fstat(placeholder_fd, &facts) != 0) return false;
    const std::string claim = claim_line(facts) + name_of(placeholder);
    const auto after_text = static_cast<off_t>(kMarkText.size());
    return ::ftruncate(mark_fd, after_text) == 0 && write_at(mark_fd, claim, after_text);
}

namespace {

void sweep(DIR* dir) {
    if (dir == nullptr) return;
    const int folder_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (is_our_mark_name(entry->d_name)) remove_if_abandoned(folder_fd, entry->d_name);
    }
    ::closedir(dir);
}

}  // namespace

void remove_abandoned_temporaries(const std::filesystem::path& folder) {
    sweep(::opendir(folder.c_str()));
}

// A descriptor of its own for the listing, whose offset the open folder does not share.
void remove_abandoned_temporaries(const OpenFolder& folder) {
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) ::close(fd);
    sweep(dir);
}

}  // namespace cloakwing
