// Loaded into the real program with LD_PRELOAD, this raises a signal at one exact moment of
// its work, as a Ctrl-C or a kill from outside would arrive, but without any timing:
//   CLOAKWING_RAISE_SIGNAL  the signal numbers to raise, one after the other ("2" or "2,15")
//   CLOAKWING_RAISE_AT      the name a file is opened by ("big.bin"), raised once it is open;
//                           ":output", raised once the first file is created, which is an
//                           output's temporary (nameless) or its mark (named), on the thread
//                           that writes it; or ":fsync", raised as the first regular file is
//                           flushed, which is an output being committed, after its last byte.
// Only the first such moment raises. Everything else goes through untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kAtFlush = ":fsync";
constexpr const char* kAtOutput = ":output";

std::atomic<bool> g_raised{false};

const char* moment() {
    const char* at = std::getenv("CLOAKWING_RAISE_AT");
    return at != nullptr ? at : "";
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

void raise_once() {
    if (g_raised.exchange(true)) return;
    const char* signals = std::getenv("CLOAKWING_RAISE_SIGNAL");
    if (signals == nullptr) return;
    for (char* next = const_cast<char*>(signals); *next != '\0';) {
        const long signal = std::strtol(next, &next, 10);
        if (signal > 0) ::raise(static_cast<int>(signal));
        if (*next == ',')
            ++next;
        else if (*next != '\0')
            return;
    }
}

int opened(int fd, const char* path, int flags) {
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    if (fd >= 0 && (std::strcmp(base_name(path), moment()) == 0 ||
                    (creates && std::strcmp(moment(), kAtOutput) == 0))) {
        raise_once();
    }
    return fd;
}

mode_t mode_of(int flags, va_list args) {
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        return static_cast<mode_t>(va_arg(args, int));
    }
    return 0;
}

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    static const auto open_file = real<int (*)(const char*, int, ...)>("open");
    return opened(open_file(path, flags, mode), path, flags);
}

int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int folder, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    static const auto open_file = real<int (*)(int, const char*, int, ...)>("openat");
    return opened(open_file(folder, path, flags, mode), path, flags);
}

int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));

int fsync(int fd) {
    struct stat info {};
    if (std::strcmp(moment(), kAtFlush) == 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        raise_once();
    }
    static const auto sync_file = real<int (*)(int)>("fsync");
    return sync_file(fd);
}

}  // extern "C"
