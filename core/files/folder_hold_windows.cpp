#include <windows.h>

#include <utility>

#include "core/files/folder_hold.h"

namespace cloakwing {
namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

void FolderHold::release() {
    if (handle_ != kNone) CloseHandle(as_handle(std::exchange(handle_, kNone)));
}

std::optional<FolderHold> FolderHold::take(const std::filesystem::path& folder) {
    // Shared with everyone for reading and writing, but not for deleting: while this handle is
    // open, removing the folder fails with a sharing violation, whoever tries.
    const HANDLE handle =
        CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
        return FolderHold();
    }
    return FolderHold(reinterpret_cast<std::intptr_t>(handle));
}

bool remove_if_unheld(const std::filesystem::path& folder) {
    // Refused while the folder has files in it or another run holds it.
    if (RemoveDirectoryW(folder.c_str()) != 0) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace cloakwing
