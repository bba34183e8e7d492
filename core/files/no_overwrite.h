#pragma once
// Giving a finished file its name in a way that can never replace a file already there. Each
// call fails with std::errc::file_exists when the name is taken.

#include <filesystem>
#include <functional>
#include <system_error>

#include "core/files/open_folder.h"

namespace cloakwing {

// Told of the placeholder open as `fd` for `to`, before anything is renamed over it; false
// when it could not be marked as ours, and is then not renamed over.
using PlaceholderNote = std::function<bool(int fd, const std::filesystem::path& to)>;

// How naming can fail beyond the system's own errors.
enum class NamingError {
    // The file was linked to its name but its temporary could not be removed: the temporary,
    // which holds the whole file, is left and the new name taken back.
    temporary_left = 1,
    // The placeholder that claimed the name was replaced by another file before the rename:
    // that file is kept.
    name_taken_meanwhile,
};
std::error_code make_error_code(NamingError error);

// Moves `from` to `to`, both names in `folder`. Tries the exclusive rename, then a hard link, and
// on file systems that have neither (VM shared folders, some FUSE mounts) claims `to` with an
// exclusive create and renames over that placeholder, which is then ours to replace; `note`
// hears of it first, so that a crash in between can be cleaned up.
std::error_code rename_no_replace(const OpenFolder& folder, const std::filesystem::path& from,
                                  const std::filesystem::path& to,
                                  const PlaceholderNote& note = {});

// Links the name-less file open as `fd` (made by platform::create_anonymous) in as `to`.
// Fails as unsupported where the system cannot.
std::error_code link_no_replace(int fd, const OpenFolder& folder, const std::filesystem::path& to);

// The errors that say a file system has no such operation, as against a refusal of this one
// name (taken, too long, no room, no right).
bool is_unsupported(std::error_code error);

}  // namespace cloakwing
