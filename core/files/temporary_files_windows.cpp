#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which they need.
#include <sddl.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "core/files/file_names.h"
#include "core/files/platform.h"
#include "core/files/temporary_files.h"
#include "core/files/windows_errors.h"

namespace cloakwing {

using namespace platform;

namespace {

// "D:P(A;;FA;;;<user>)": full access for the user who runs us and no one else, and no rules
// inherited from the folder, so plaintext being written is never open to others. The
// finished file keeps it: never more open than its source.
struct OwnerOnly {
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    OwnerOnly() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        auto user = std::make_unique<unsigned char[]>(size);
        wchar_t* sid = nullptr;
        if (GetTokenInformation(token, TokenUser, user.get(), size, &size) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &sid)) {
            const std::wstring rules = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
            LocalFree(sid);
            if (ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr)) {
                attributes.lpSecurityDescriptor = descriptor;
            }
        }
        CloseHandle(token);
    }
    ~OwnerOnly() { LocalFree(descriptor); }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;
};

// An open handle that closes itself.
class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() {
        if (open()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

  private:
    HANDLE handle_;
};

// Hidden from Explorer and from `dir`, as the leading dot hides them on Unix. Not
// FILE_ATTRIBUTE_TEMPORARY: the temporary becomes the output itself, flushed and kept, and that
// attribute asks the system to hold back the very writes the flush then forces.
constexpr DWORD kHidden = FILE_ATTRIBUTE_HIDDEN;

// The mark is shared for deleting alone, so that its writer can remove it while it still holds
// it: while the writer has it open, a sweeper's open fails with a sharing violation, and that is
// how a live writer's files are told apart. The temporary is shared for reading alone, so that
// the read-back can open it again by its name; its access rules keep others out all the same.
HANDLE create_new(const std::filesystem::path& path, const OwnerOnly& owner_only, DWORD sharing) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing,
                       const_cast<SECURITY_ATTRIBUTES*>(&owner_only.attributes), CREATE_NEW,
                       kHidden, nullptr);
}

bool write_all(HANDLE handle, std::string_view text) {
    DWORD put = 0;
    return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) &&
           put == text.size();
}

int to_fd(Handle& handle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_RDWR | _O_BINARY);
    if (fd >= 0) handle.release();
    return fd;
}

}  // namespace

// Each temporary has a mark beside it, as on Unix, but no lock: Windows' sharing modes serve
// instead. The writer holds its mark open shared with no one but itself, so a sweeper that can
// open a mark knows its writer is gone, and that no one can open it meanwhile.
Result<NamedTemporary> create_locked_temporary(const OpenFolder& open_folder) {
    const std::filesystem::path& folder = open_folder.path();
    const OwnerOnly owner_only;
    if (owner_only.descriptor == nullptr) {
        return Failure::io("cannot make a file only its owner can read in " + utf8_of(folder));
    }
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        auto name = new_temporary_name();
        if (!name) return name.failure();
        const std::filesystem::path path = folder / name.value();
        const std::filesystem::path mark_path = folder / mark_name_for(name.value());
        // The mark first: a temporary without one is nobody's to remove.
        Handle mark(create_new(mark_path, owner_only, FILE_SHARE_DELETE));
        if (!mark.open()) {
            const int error = errno_of(GetLastError());
            if (error == EEXIST) continue;
            return cannot_create_in(folder, error);
        }
        Handle temporary(write_all(mark.get(), kMarkText)
                             ? create_new(path, owner_only, FILE_SHARE_READ)
                             : INVALID_HANDLE_VALUE);
        if (!temporary.open()) {
            const int error = errno_of(GetLastError());
            CloseHandle(mark.release());
            DeleteFileW(mark_path.c_str());
            if (error == EEXIST) continue;
            return cannot_create_in(folder, error);
        }
        const int fd = to_fd(temporary);
        const int mark_fd = fd >= 0 ? to_fd(mark) : -1;
        if (mark_fd >= 0) return NamedTemporary{fd, mark_fd, path, mark_path};
        // Closed before they are removed, which an open file shared with no one refuses.
        if (fd >= 0) _close(fd);
        if (temporary.open()) CloseHandle(temporary.release());
        if (mark.open()) CloseHandle(mark.release());
        DeleteFileW(path.c_str());
        DeleteFileW(mark_path.c_str());
        return cannot_create_in(folder, EMFILE);
    }
    return Failure::io("cannot create a temporary file in " + utf8_of(folder));
}

// Its names never need a placeholder: the move itself refuses a taken name.
bool note_placeholder(int, int, const std::filesystem::path&) { return true; }

namespace platform {

void make_visible(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    FILE_BASIC_INFO info{};
    if (handle == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) {
        return;
    }
    info.FileAttributes &= ~kHidden;
    // Zero means "unchanged"; NORMAL is how a file with no other attribute says so.
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info);
}

}  // namespace platform

namespace {

constexpr DWORD kSharedWithNoOne = 0;

// `path` opened to be removed, shared with no one: fails with a sharing violation while
// anyone else has it open. Not followed if it is a link: only a file of its own is removed.
HANDLE open_to_remove(const std::filesystem::path& path, DWORD access) {
    const HANDLE handle =
        CreateFileW(path.c_str(), access | DELETE, kSharedWithNoOne, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    BY_HANDLE_FILE_INFORMATION info{};
    constexpr DWORD kNoFile =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & kNoFile) != 0) {
        CloseHandle(handle);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// Removed as its handle closes, by the handle rather than by the name, which could meanwhile
// be another file's.
bool remove_on_close(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

std::string read_mark(HANDLE handle) {
    // Enough to tell our text from anything else.
    std::string text(kMarkText.size() + 1, '\0');
    DWORD got = 0;
    if (!ReadFile(handle, text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) return {};
    text.resize(got);
    return text;
}

// True when the temporary is gone: removed here, or never made.
bool remove_temporary(const std::filesystem::path& path) {
    Handle temporary(open_to_remove(path, 0));
    if (!temporary.open()) return GetLastError() == ERROR_FILE_NOT_FOUND;
    return remove_on_close(temporary.get());
}

void remove_if_abandoned(const std::filesystem::path& folder, const std::wstring& mark_name) {
    const std::filesystem::path mark_path = folder / mark_name;
    // A live writer holds it, and the open fails.
    Handle mark(open_to_remove(mark_path, GENERIC_READ));
    if (!mark.open()) return;
    const std::string text = read_mark(mark.get());
    // Empty, it is one whose writer died before writing to it; with other text than ours it is
    // no mark of ours, only named like one.
    if (text.empty()) {
        remove_on_close(mark.get());
    } else if (text == kMarkText &&
               remove_temporary(folder / path_from_utf8(temporary_name_for(utf8_of(mark_name))))) {
        remove_on_close(mark.get());
    }
}

}  // namespace

void remove_abandoned_temporaries(const std::filesystem::path& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW((folder / L".cloakwing-*.lock").c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (is_our_mark_name(utf8_of(name))) remove_if_abandoned(folder, name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void remove_abandoned_temporaries(const OpenFolder& folder) {
    remove_abandoned_temporaries(folder.path());
}

}  // namespace cloakwing
