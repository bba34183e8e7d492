// Loaded into the real program with LD_PRELOAD, this makes the removal of every ".lock" name
// fail with EIO, as FAT's unlink did after an I/O error, while everything else is removed.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <string_view>

extern "C" int unlinkat(int dir, const char* name, int flags) {
    using Unlinkat = int (*)(int, const char*, int);
    static const auto real = reinterpret_cast<Unlinkat>(dlsym(RTLD_NEXT, "unlinkat"));
    if (std::string_view(name).ends_with(".lock")) {
        errno = EIO;
        return -1;
    }
    return real(dir, name, flags);
}
