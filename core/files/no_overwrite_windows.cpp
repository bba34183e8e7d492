#include <windows.h>

#include "core/files/no_overwrite.h"

namespace cloakwing {

std::error_code rename_no_replace(const OpenFolder& folder, const std::filesystem::path& from,
                                  const std::filesystem::path& to, const PlaceholderNote&) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (MoveFileExW((folder.path() / from).c_str(), (folder.path() / to).c_str(),
                    MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return {static_cast<int>(error), std::system_category()};
}

// Windows makes no file without a name, so there is none to link.
std::error_code link_no_replace(int, const OpenFolder&, const std::filesystem::path&) {
    return std::make_error_code(std::errc::not_supported);
}

}  // namespace cloakwing
