#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/files/file_io.h"
#include "core/files/platform.h"

// The POSIX calls file_io.cpp needs, under their Windows CRT names.
namespace cloakwing::platform {

namespace fs = std::filesystem;

namespace {

// The CRT reads and writes at most an unsigned int at a time.
unsigned crt_count(std::size_t n) {
    return static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30));
}

}  // namespace

// The CRT refuses to open a folder with EACCES, which also means a file we may not read;
// only the folder is no file.
int open_for_reading(const fs::path& p) {
    const int fd = _wopen(p.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0 && errno == EACCES) {
        std::error_code ignored;
        if (fs::is_directory(p, ignored)) errno = EISDIR;
    }
    return fd;
}

bool names_no_file(int error) {
    return error == ENOENT || error == EISDIR || error == ENAMETOOLONG;
}

void make_blocking(int) {}

bool regular_file_facts(int fd, FileFacts& facts) {
    struct _stat64 info {};
    if (_fstat64(fd, &info) != 0) return false;
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        errno = EINVAL;
        return false;
    }
    facts.size = static_cast<std::uint64_t>(info.st_size);
    facts.permissions = kOwnerReadWrite;
    // Whole seconds, and the "change" time is the creation time here: what Windows has.
    facts.times = {info.st_mtime, 0, info.st_ctime, 0};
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

void sync_folder(const fs::path&) {}  // NTFS has no folder flush; MOVEFILE_WRITE_THROUGH serves

bool renames_open_files() { return false; }

int create_anonymous(const fs::path&) {
    errno = ENOSYS;
    return -1;
}

bool cannot_make_anonymous(int error) { return error == ENOSYS; }

}  // namespace cloakwing::platform
