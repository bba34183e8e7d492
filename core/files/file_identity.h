#pragma once
// What makes a file the same file, unchanged: where it lives (device, inode), how long it is,
// and when its contents and its metadata last changed. An input is held to it while it is read,
// and a source is taken again before Delete removes it, so Delete never removes content that
// no encrypted or decrypted file holds. The change time is what catches a file rewritten at the
// same size with its old modification time put back (cp -p, rsync -t, tar do that): nobody can
// set it, and any write or metadata change moves it.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace cloakwing {

struct FileTimes {
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
    bool operator==(const FileTimes&) const = default;
};

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    FileTimes times;
    std::uint64_t links = 1;  // how many names the file has

    // The same file, unchanged. Adding or removing a name (a hard link) moves the change time
    // too and changes nothing in the file: a change time that moved along with the number of
    // names is no change. Whoever deletes such a file learns of its other names anyway (see
    // reachable_by_other_names), and those keep its content.
    friend bool operator==(const FileIdentity& before, const FileIdentity& now) {
        const bool same_metadata =
            before.times.changed_seconds == now.times.changed_seconds &&
            before.times.changed_nanoseconds == now.times.changed_nanoseconds;
        return before.device == now.device && before.inode == now.inode &&
               before.size == now.size &&
               before.times.modified_seconds == now.times.modified_seconds &&
               before.times.modified_nanoseconds == now.times.modified_nanoseconds &&
               (same_metadata || before.links != now.links);
    }
};

// The file the path leads to, links followed; nothing when it cannot be looked at.
std::optional<FileIdentity> identity_of(const std::filesystem::path& file);

// True when removing this one name would leave the content on disk: the name is a symbolic
// link, or the file has other hard links.
bool reachable_by_other_names(const std::filesystem::path& file);

}  // namespace cloakwing
