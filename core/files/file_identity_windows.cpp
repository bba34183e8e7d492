#include <windows.h>

#include "core/files/file_identity.h"
#include "core/files/platform.h"

namespace cloakwing {
namespace {

// What Windows knows of the file behind an open handle: its volume and index (the inode's
// counterpart), its size, its links and whether the name itself is a link.
std::optional<BY_HANDLE_FILE_INFORMATION> information_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) return std::nullopt;
    return information;
}

// Opened for its attributes only, sharing everything: looking never gets in anyone's way.
HANDLE open_to_look_at(const std::filesystem::path& file, DWORD flags) {
    return CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

std::uint64_t joined(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Seconds and nanoseconds since 1970 from 100-nanosecond ticks since 1601.
std::pair<std::int64_t, std::int64_t> unix_time_of(std::uint64_t ticks_since_1601) {
    constexpr std::int64_t kTicksTo1970 = 116444736000000000;
    constexpr std::int64_t kTicksPerSecond = 10000000;
    const std::int64_t ticks = static_cast<std::int64_t>(ticks_since_1601) - kTicksTo1970;
    return {ticks / kTicksPerSecond, ticks % kTicksPerSecond * 100};
}

}  // namespace

namespace platform {

// NTFS keeps a change time beside the last write time, moved by any change to the file and
// set by no program; where it cannot be read, the creation time stands in.
FileIdentity identity_from(void* handle, const _BY_HANDLE_FILE_INFORMATION& information) {
    FILE_BASIC_INFO basic{};
    const std::uint64_t changed =
        GetFileInformationByHandleEx(static_cast<HANDLE>(handle), FileBasicInfo, &basic,
                                     sizeof basic) != 0
            ? static_cast<std::uint64_t>(basic.ChangeTime.QuadPart)
            : joined(information.ftCreationTime.dwHighDateTime,
                     information.ftCreationTime.dwLowDateTime);
    const auto [modified_seconds, modified_nanoseconds] = unix_time_of(joined(
        information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime));
    const auto [changed_seconds, changed_nanoseconds] = unix_time_of(changed);
    return {information.dwVolumeSerialNumber,
            joined(information.nFileIndexHigh, information.nFileIndexLow),
            joined(information.nFileSizeHigh, information.nFileSizeLow),
            {modified_seconds, modified_nanoseconds, changed_seconds, changed_nanoseconds},
            information.nNumberOfLinks};
}

}  // namespace platform

std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
    const HANDLE handle = open_to_look_at(file, 0);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const auto information = information_of(handle);
    std::optional<FileIdentity> identity;
    if (information) identity = platform::identity_from(handle, *information);
    CloseHandle(handle);
    return identity;
}

bool reachable_by_other_names(const std::filesystem::path& file) {
    // The name itself, not what a symbolic link or junction leads to.
    const HANDLE handle = open_to_look_at(file, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const auto information = information_of(handle);
    CloseHandle(handle);
    if (!information) return false;
    return (information->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
           information->nNumberOfLinks > 1;
}

}  // namespace cloakwing
