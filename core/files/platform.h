#pragma once
// The system calls behind this folder's files, for their own use only. Each function is
// defined once in a *_posix.cpp and once in a *_windows.cpp, and the build compiles the pair
// for its platform, except those marked as shared, which both platforms' forms call and which
// are defined once in the folder's own .cpp. Calls that fail return -1 (or false) and leave
// the reason in errno.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/files/file_identity.h"
#include "core/files/open_folder.h"

#if defined(_WIN32)
struct _BY_HANDLE_FILE_INFORMATION;
#else
#include <sys/stat.h>
#endif

namespace cloakwing::platform {

// ---- file_identity -----------------------------------------------------------------------

// The one way a file's identity is read, for a path and for an open input alike.
#if defined(_WIN32)
// `handle` is the HANDLE that `information` was read from.
FileIdentity identity_from(void* handle, const _BY_HANDLE_FILE_INFORMATION& information);
#else
FileIdentity identity_from(const struct ::stat& info);
#endif

// ---- file_io -----------------------------------------------------------------------------

struct FileFacts {
    FileIdentity identity;
    // Read and write bits only; under an ACL the owning group's, not the ACL's mask.
    std::filesystem::perms permissions = std::filesystem::perms::none;
    // False for the kernel's files (/proc, /sys), whose size says nothing of what they hold.
    bool fixed_size = true;
    // True where the file system keeps times too coarse to see a rewrite during a read (FAT's
    // 2 seconds, exFAT, FUSE mounts such as ntfs-3g and exfat-fuse), and no change time.
    bool coarse_times = false;
};

// Never blocks on a FIFO or a device; make_blocking undoes that once it is known to be a file.
int open_for_reading(const std::filesystem::path& path);
// Whether open_for_reading failed with `error` because there is no file to read there: the
// path is missing, or names a folder or something else that is no file.
bool names_no_file(int error);
// When open_for_reading failed on `path` with `error` because what is there is no file, and the
// system's reason would not say what it is instead: those words, or nothing.
std::optional<std::string_view> what_is_there_instead(const std::filesystem::path& path, int error);
void make_blocking(int fd);
// The facts of a regular file; false with errno EINVAL for anything else.
bool regular_file_facts(int fd, FileFacts& facts);
long long read_some(int fd, std::uint8_t* buffer, std::size_t n);
long long read_at(int fd, std::uint8_t* buffer, std::size_t n, std::uint64_t offset);
long long write_some(int fd, const std::uint8_t* bytes, std::size_t n);
// Starts writing a range to the device without waiting. Best effort.
void start_write_back(int fd, std::uint64_t from, std::uint64_t length);
int sync_file(int fd);
int set_permissions(int fd, std::filesystem::perms permissions);
// The process's file-creation mask (umask); none on Windows.
std::filesystem::perms creation_mask();
int close_file(int fd);
// Makes a rename in the folder durable. 0 also where the folder cannot be flushed at all (see
// the definition); -1 with errno when the flush failed and the new name may not be on disk.
int sync_folder(const OpenFolder& folder);
// Removes `name` from `folder`; -1 with errno.
int remove_name(const OpenFolder& folder, const std::filesystem::path& name);
// Whether a file may be renamed while it is open.
bool renames_open_files();

// A second descriptor for reading the file open as `fd` from its start: opened again by its
// `name`, or where it has none through the system's view of the process's descriptors, or at
// the least a duplicate. -1 with errno.
int reopen_for_reading(int fd, const OpenFolder& folder, const std::filesystem::path& name);
// Asks the system to forget the cached pages of a flushed file, so that the next read of it
// comes from the device. Best effort: where the system offers no such call, nothing happens.
void drop_cached_pages(int fd);

// A file with no name in `folder`, or -1 with errno; EOPNOTSUPP and the like (see
// cannot_make_anonymous) where the system or its file system cannot make one.
int create_anonymous(const OpenFolder& folder);
bool cannot_make_anonymous(int error);

// ---- temporary_files ---------------------------------------------------------------------

inline constexpr int kCreateAttempts = 8;

// Shared by both platforms' create_locked_temporary, defined in temporary_files.cpp: a fresh
// ".cloakwing-<hex>.part" name, the name of its mark and back, what a mark starts with, and
// the failure to make a file in `folder`.
Result<std::string> new_temporary_name();
std::string mark_name_for(std::string_view temporary_name);
std::string temporary_name_for(std::string_view mark_name);
inline constexpr std::string_view kMarkText = "cloakwing temporary\n";
Failure cannot_create_in(const std::filesystem::path& folder, int error);
// Takes off the file open as `fd` what hid it as a temporary (Windows' hidden attribute), as it
// is about to get its final name. Nothing where the name alone hides it. Best effort.
void make_visible(int fd);

// ---- name_length -------------------------------------------------------------------------

// How much of a folder's name limit `name_utf8` uses: bytes, or UTF-16 units on Windows.
std::size_t name_length(std::string_view name_utf8);

// Why the system will not give a file `name_utf8` (a device name, a final dot on Windows),
// or nothing.
std::optional<std::string_view> refused_name(std::string_view name_utf8);

}  // namespace cloakwing::platform
