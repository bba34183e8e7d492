// Windows marks a file hidden with an attribute beside the others it already has.

#include <windows.h>

#include <string>
#include <system_error>

#include "core/files/hide_file.h"
#include "core/files/system_reason.h"

namespace cloakwing {
namespace {

// The reason alone: whoever reports it adds the file.
Failure system_failure(DWORD code) {
    return Failure::io(system_reason({static_cast<int>(code), std::system_category()}));
}

}  // namespace

Status hide_file(const std::filesystem::path& file) {
    const std::wstring wide = file.wstring();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return system_failure(GetLastError());
    // Keep read-only, archive and the rest; NORMAL is only valid alone, so it has to go.
    const DWORD hidden =
        (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_HIDDEN;
    if (!SetFileAttributesW(wide.c_str(), hidden)) return system_failure(GetLastError());
    return success();
}

}  // namespace cloakwing
