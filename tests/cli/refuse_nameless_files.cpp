// Loaded into the real program with LD_PRELOAD, this makes every folder act like one whose
// file system cannot make a file without a name (a FUSE mount, a VM shared folder), so the
// program takes its named-temporary path. Everything else goes through untouched.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenFn = int (*)(const char*, int, ...);

int open_unless_nameless(OpenFn real_open, const char* path, int flags, va_list args) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        mode = static_cast<mode_t>(va_arg(args, int));
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real_open(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static const auto real_open = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
    va_list args;
    va_start(args, flags);
    const int fd = open_unless_nameless(real_open, path, flags, args);
    va_end(args);
    return fd;
}

// The same call on 64-bit systems, under the name large-file builds use.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

// Files in an output folder are made relative to the open folder.
int openat(int dir, const char* path, int flags, ...) {
    using OpenAtFn = int (*)(int, const char*, int, ...);
    static const auto real_openat = reinterpret_cast<OpenAtFn>(dlsym(RTLD_NEXT, "openat"));
    mode_t mode = 0;
    va_list args;
    va_start(args, flags);
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        mode = static_cast<mode_t>(va_arg(args, int));
    }
    va_end(args);
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real_openat(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

}  // extern "C"
