#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/files/file_names.h"
#include "core/files/platform.h"
#include "core/files/temporary_files.h"

namespace cloakwing {

using namespace platform;

// Windows removes nothing that is open, and its writers are not killed halfway in practice
// the way a Unix process is; no lock and no mark are taken there, and nothing is swept.
Result<NamedTemporary> create_locked_temporary(const std::filesystem::path& folder) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        auto name = new_temporary_name();
        if (!name) return name.failure();
        const std::filesystem::path path = folder / name.value();
        const int fd =
            _wopen(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) return NamedTemporary{fd, -1, path, {}};
        if (errno != EEXIST) return cannot_create_in(folder, errno);
    }
    return Failure::io("cannot create a temporary file in " + utf8_of(folder));
}

// Its names never need a placeholder: the move itself refuses a taken name.
void note_placeholder(int, int, const std::filesystem::path&) {}

void remove_abandoned_temporaries(const std::filesystem::path&) {}

}  // namespace cloakwing
