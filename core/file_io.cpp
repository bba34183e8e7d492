#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "random.h"

namespace cloakwing {
namespace {

// The few POSIX calls we need, under their Windows CRT names where they differ.
#if defined(_WIN32)
int open_for_reading(const fs::path& p) { return _wopen(p.c_str(), _O_RDONLY | _O_BINARY); }
int create_exclusive(const fs::path& p) {
    return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long long read_some(int fd, std::uint8_t* buffer, std::size_t n) {
    return _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
long long write_some(int fd, const std::uint8_t* bytes, std::size_t n) {
    return _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}
int sync_file(int fd) { return _commit(fd); }
void make_blocking(int) {}
int close_file(int fd) { return _close(fd); }
// The size of a regular file; errno is EINVAL for anything else.
bool regular_file_size(int fd, std::uint64_t& size) {
    struct _stat64 info {};
    if (_fstat64(fd, &info) != 0) return false;
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        errno = EINVAL;
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}
void sync_folder(const fs::path&) {}  // NTFS has no folder flush; MOVEFILE_WRITE_THROUGH serves

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    return {static_cast<int>(GetLastError()), std::system_category()};
}
#else
// Non-blocking, so that a FIFO or a device cannot hang the open; the caller then refuses
// anything but a regular file.
int open_for_reading(const fs::path& p) {
    return ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}
int create_exclusive(const fs::path& p) {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long long read_some(int fd, std::uint8_t* buffer, std::size_t n) { return ::read(fd, buffer, n); }
long long write_some(int fd, const std::uint8_t* bytes, std::size_t n) {
    return ::write(fd, bytes, n);
}
int sync_file(int fd) {
#if defined(__APPLE__)
    // On macOS fsync leaves the data in the drive's cache; only F_FULLFSYNC reaches the
    // medium. Some file systems refuse it, and then fsync is the best there is.
    if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
    return ::fsync(fd);
}
void make_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
int close_file(int fd) { return ::close(fd); }
// The size of a regular file; errno is EINVAL for anything else.
bool regular_file_size(int fd, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}
// Makes a rename in the folder durable. Best effort: some file systems cannot sync folders.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
#if defined(__APPLE__)
    if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return {};
    if (errno != ENOTSUP) return {errno, std::generic_category()};
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return {errno, std::generic_category()};
#endif
    // A file system without an exclusive rename: a hard link claims the name atomically too.
    if (::link(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
    ::unlink(from.c_str());
    return {};
}
#endif

std::error_code last_error() { return {errno, std::generic_category()}; }

Failure io_failure(std::string_view what, const fs::path& path, std::error_code error) {
    return Failure::io(std::string(what) + " " + utf8_of(path) + ": " + error.message());
}

constexpr int kMostNumberedNames = 9999;

// Renames `from` to `folder`/`wanted_name`, or the first free numbered form of that name.
Result<fs::path> rename_to_free_name(const fs::path& from, const fs::path& folder,
                                     std::string_view wanted_name) {
    for (int number = 1; number <= kMostNumberedNames; ++number) {
        const fs::path target =
            folder / path_from_utf8(number == 1 ? std::string(wanted_name)
                                                : numbered_name(wanted_name, number));
        const std::error_code error = rename_no_replace(from, target);
        if (!error) {
            sync_folder(folder);
            return target;
        }
        if (error != std::errc::file_exists) return io_failure("cannot move to", target, error);
    }
    return Failure::io("no free name left for " + std::string(wanted_name) + " in " +
                       utf8_of(folder));
}

}  // namespace

// ---- names -------------------------------------------------------------------------------

std::string utf8_of(const fs::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

std::string name_of(const fs::path& path) { return utf8_of(path.filename()); }

bool is_encrypted_file_name(std::string_view name) {
    return name.size() > kEncryptedSuffix.size() && name.ends_with(kEncryptedSuffix);
}

fs::path path_from_utf8(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string numbered_name(std::string_view name, int number) {
    std::string_view tail;
    if (is_encrypted_file_name(name)) {
        tail = kEncryptedSuffix;
        name.remove_suffix(kEncryptedSuffix.size());
    }
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) dot = name.size();  // ".bashrc" has no extension
    std::string result(name.substr(0, dot));
    result += " (" + std::to_string(number) + ")";
    result += name.substr(dot);
    result += tail;
    return result;
}

// ---- reading -----------------------------------------------------------------------------

Result<InputFile> InputFile::open(const fs::path& path) {
    const int fd = open_for_reading(path);
    if (fd < 0) return io_failure("cannot open", path, last_error());
    std::uint64_t size = 0;
    if (!regular_file_size(fd, size)) {
        const bool irregular = errno == EINVAL;
        const auto error = last_error();
        close_file(fd);
        if (irregular) return Failure::io("not a regular file: " + utf8_of(path));
        return io_failure("cannot read", path, error);
    }
    make_blocking(fd);
    return InputFile(fd, path, size);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

InputFile::~InputFile() {
    if (fd_ >= 0) close_file(fd_);
}

Result<std::size_t> InputFile::read(std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const long long got = read_some(fd_, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return io_failure("cannot read", path_, last_error());
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

// ---- writing -----------------------------------------------------------------------------

Result<OutputFile> OutputFile::create_in(const fs::path& folder) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto random = random_bytes(6);
        if (!random) return random.failure();
        char suffix[13] = {};
        for (std::size_t i = 0; i < 6; ++i) {
            std::snprintf(suffix + 2 * i, 3, "%02x", random.value()[i]);
        }
        // Hidden, and plainly ours, should a crash ever leave one behind.
        fs::path temp = folder / (std::string(".cloakwing-") + suffix + ".part");
        const int fd = create_exclusive(temp);
        if (fd >= 0) return OutputFile(fd, folder, std::move(temp));
        if (errno != EEXIST) return io_failure("cannot create a file in", folder, last_error());
    }
    return Failure::io("cannot create a temporary file in " + utf8_of(folder));
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      folder_(std::move(other.folder_)),
      temp_path_(std::exchange(other.temp_path_, {})) {}

OutputFile::~OutputFile() {
    if (fd_ >= 0) close_file(fd_);
    if (!temp_path_.empty()) {
        std::error_code ignored;
        fs::remove(temp_path_, ignored);
    }
}

Status OutputFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const long long put = write_some(fd_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return io_failure("cannot write to", folder_, last_error());
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    return success();
}

Status OutputFile::write(std::string_view text) {
    return write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Result<fs::path> OutputFile::commit(std::string_view wanted_name) {
    // A full disk may only show at the flush or the close, so both are checked.
    if (sync_file(fd_) != 0) return io_failure("cannot write to", folder_, last_error());
    const int fd = std::exchange(fd_, -1);
    if (close_file(fd) != 0) return io_failure("cannot write to", folder_, last_error());
    auto final_path = rename_to_free_name(temp_path_, folder_, wanted_name);
    if (final_path) temp_path_.clear();
    return final_path;
}

}  // namespace cloakwing
