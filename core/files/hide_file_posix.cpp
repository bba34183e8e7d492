// macOS marks a file hidden with a file flag; the other POSIX systems have no mark at all.

#include "core/files/hide_file.h"

#if defined(__APPLE__)
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#endif

namespace cloakwing {

#if defined(__APPLE__)

Status hide_file(const std::filesystem::path& file) {
    const auto system_failure = [] {
        // The reason alone: whoever reports it adds the file.
        return Failure::io(std::error_code(errno, std::system_category()).message());
    };
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return system_failure();
    // Finder reads UF_HIDDEN; the other flags the file already has must survive.
    if (::chflags(file.c_str(), info.st_flags | UF_HIDDEN) != 0) return system_failure();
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
