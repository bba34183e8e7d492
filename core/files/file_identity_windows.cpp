#include <windows.h>

#include "core/files/file_identity.h"

namespace cloakwing {
namespace {

// What Windows knows of the file behind an open handle: its volume and index (the inode's
// counterpart), its size, its links and whether the name itself is a link.
std::optional<BY_HANDLE_FILE_INFORMATION> information_of(const std::filesystem::path& file,
                                                         DWORD flags) {
    // Opened for its attributes only, sharing everything: looking never gets in anyone's way.
    const HANDLE handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return information;
}

std::uint64_t joined(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
    const auto information = information_of(file, 0);
    if (!information) return std::nullopt;
    const std::uint64_t written = joined(information->ftLastWriteTime.dwHighDateTime,
                                         information->ftLastWriteTime.dwLowDateTime);
    return FileIdentity{information->dwVolumeSerialNumber,
                        joined(information->nFileIndexHigh, information->nFileIndexLow),
                        joined(information->nFileSizeHigh, information->nFileSizeLow),
                        static_cast<std::int64_t>(written) * 100};
}

bool reachable_by_other_names(const std::filesystem::path& file) {
    // The name itself, not what a symbolic link or junction leads to.
    const auto information = information_of(file, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!information) return false;
    return (information->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
           information->nNumberOfLinks > 1;
}

}  // namespace cloakwing
