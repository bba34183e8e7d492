#pragma once
// What makes a file the same file: where it lives (device, inode), how long it is and when it
// was last written. Taken when a source is read and again before Delete removes it, so Delete
// never removes content that no encrypted or decrypted file holds.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace cloakwing {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file the path leads to, links followed; nothing when it cannot be looked at.
std::optional<FileIdentity> identity_of(const std::filesystem::path& file);

// True when removing this one name would leave the content on disk: the name is a symbolic
// link, or the file has other hard links.
bool reachable_by_other_names(const std::filesystem::path& file);

}  // namespace cloakwing
