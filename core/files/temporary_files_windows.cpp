#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which they need.
#include <sddl.h>

#include <cerrno>
#include <memory>
#include <string>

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

}  // namespace

// Windows removes no file that is open, and its writers are not killed halfway in practice
// the way a Unix process is; no lock and no mark are taken there, and nothing is swept.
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
        // Shared for reading: the read-back before it takes its name opens it again by name.
        // Its access rules still let no one in but the owner.
        const HANDLE handle =
            CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                        const_cast<SECURITY_ATTRIBUTES*>(&owner_only.attributes), CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const int error = errno_of(GetLastError());
            if (error == EEXIST) continue;
            return cannot_create_in(folder, error);
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
        if (fd >= 0) return NamedTemporary{fd, -1, path, {}};
        CloseHandle(handle);
        DeleteFileW(path.c_str());
        return cannot_create_in(folder, EMFILE);
    }
    return Failure::io("cannot create a temporary file in " + utf8_of(folder));
}

// Its names never need a placeholder: the move itself refuses a taken name.
bool note_placeholder(int, int, const std::filesystem::path&) { return true; }

void remove_abandoned_temporaries(const std::filesystem::path&) {}

void remove_abandoned_temporaries(const OpenFolder&) {}

}  // namespace cloakwing
