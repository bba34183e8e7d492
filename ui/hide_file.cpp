#include "ui/hide_file.h"

#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace cloakwing {
namespace {

// The reason alone: whoever reports it adds the file.
[[maybe_unused]] Failure system_failure(int code) {
    return Failure::io(std::error_code(code, std::system_category()).message());
}

}  // namespace

#if defined(_WIN32)

Status hide_file(const std::filesystem::path& file) {
    const std::wstring wide = file.wstring();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return system_failure(static_cast<int>(GetLastError()));
    }
    // Keep read-only, archive and the rest; NORMAL is only valid alone, so it has to go.
    const DWORD hidden =
        (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_HIDDEN;
    if (!SetFileAttributesW(wide.c_str(), hidden)) {
        return system_failure(static_cast<int>(GetLastError()));
    }
    return success();
}

bool can_hide_files() { return true; }

#elif defined(__APPLE__)

Status hide_file(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return system_failure(errno);
    // Finder reads UF_HIDDEN; the other flags the file already has must survive.
    if (::chflags(file.c_str(), info.st_flags | UF_HIDDEN) != 0) return system_failure(errno);
    return success();
}

bool can_hide_files() { return true; }

#else

Status hide_file(const std::filesystem::path&) {
    // A leading dot would rename the file, which is not what "hide" promises the user.
    return Failure::io("hiding files is not supported on this system");
}

bool can_hide_files() { return false; }

#endif

}  // namespace cloakwing
