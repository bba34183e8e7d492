#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/files/file_io.h"
#include "core/files/platform.h"
#include "core/files/windows_errors.h"

// The POSIX calls file_io.cpp needs, under their Windows CRT names.
namespace cloakwing::platform {

namespace fs = std::filesystem;

namespace {

// The CRT reads and writes at most an unsigned int at a time.
unsigned crt_count(std::size_t n) {
    return static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30));
}

}  // namespace

// FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it is told apart as "not a regular
// file" rather than refused as "permission denied".
int open_for_reading(const fs::path& p) {
    const HANDLE handle =
        CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

bool names_no_file(int error) {
    return error == ENOENT || error == EISDIR || error == ENAMETOOLONG;
}

// Windows' reasons for what cannot be opened name it well enough.
std::optional<std::string_view> what_is_there_instead(const fs::path&, int) { return std::nullopt; }

void make_blocking(int) {}

bool regular_file_facts(int fd, FileFacts& facts) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) {
        errno = EIO;
        return false;
    }
    // Folders, devices and pipes are no files to encrypt.
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        errno = EINVAL;
        return false;
    }
    facts.identity = identity_from(handle, info);
    facts.permissions = kOwnerReadWrite;
    return true;
}

long long read_some(int fd, std::uint8_t* buffer, std::size_t n) {
    return _read(fd, buffer, crt_count(n));
}

long long read_at(int fd, std::uint8_t* buffer, std::size_t n, std::uint64_t offset) {
    if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
    return read_some(fd, buffer, n);
}

long long write_some(int fd, const std::uint8_t* bytes, std::size_t n) {
    return _write(fd, bytes, crt_count(n));
}

void start_write_back(int, std::uint64_t, std::uint64_t) {}

int sync_file(int fd) { return _commit(fd); }

int set_permissions(int, fs::perms) { return 0; }  // the folder's access rules apply instead

int close_file(int fd) { return _close(fd); }

fs::perms creation_mask() { return fs::perms::none; }

// NTFS has no folder flush; MOVEFILE_WRITE_THROUGH serves.
int sync_folder(const OpenFolder&) { return 0; }

int remove_name(const OpenFolder& folder, const fs::path& name) {
    std::error_code error;
    if (fs::remove(folder.path() / name, error)) return 0;
    errno = error ? error.value() : ENOENT;
    return -1;
}

bool renames_open_files() { return false; }

int create_anonymous(const OpenFolder&) {
    errno = ENOSYS;
    return -1;
}

bool cannot_make_anonymous(int error) { return error == ENOSYS; }

// Every temporary on Windows has a name; a duplicate serves where it has none.
int reopen_for_reading(int fd, const OpenFolder& folder, const fs::path& name) {
    if (!name.empty()) {
        return _wopen((folder.path() / name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    }
    return _dup(fd);
}

// Windows offers no call to drop a file's cached pages; the flush before has reached the
// device all the same.
void drop_cached_pages(int) {}

}  // namespace cloakwing::platform
