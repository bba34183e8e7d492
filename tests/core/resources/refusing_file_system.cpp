#include "tests/core/resources/refusing_file_system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {

const cloakwing::test::RefusedCalls* refused = nullptr;

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int refuse(int error) {
    errno = error;
    return -1;
}

}  // namespace

namespace cloakwing::test {

Refusals::Refusals(const RefusedCalls& calls) { refused = &calls; }
Refusals::~Refusals() { refused = nullptr; }

}  // namespace cloakwing::test

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (refused != nullptr && refused->anonymous_files && (flags & O_TMPFILE) == O_TMPFILE) {
        return refuse(EOPNOTSUPP);
    }
    static const auto open_file = real<int (*)(const char*, int, ...)>("open");
    return open_file(path, flags, mode);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    if (refused != nullptr && refused->exclusive_rename && (flags & RENAME_NOREPLACE) != 0) {
        return refuse(refused->rename_error);
    }
    static const auto rename_file =
        real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return rename_file(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
    if (refused != nullptr && refused->hard_links) return refuse(EPERM);
    static const auto link_file = real<int (*)(const char*, const char*)>("link");
    return link_file(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    if (refused != nullptr && refused->linking_by_fd) return refuse(EPERM);
    static const auto link_file = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return link_file(from_dir, from, to_dir, to, flags);
}

int flock(int fd, int operation) {
    if (refused != nullptr && refused->locks) return refuse(ENOLCK);
    struct stat info {};
    if (refused != nullptr && refused->stop_before_file_lock && ::fstat(fd, &info) == 0 &&
        S_ISREG(info.st_mode)) {
        ::raise(SIGSTOP);
    }
    static const auto lock_file = real<int (*)(int, int)>("flock");
    return lock_file(fd, operation);
}

int rename(const char* from, const char* to) {
    if (refused != nullptr && refused->stop_in_rename) ::raise(SIGSTOP);
    static const auto rename_file = real<int (*)(const char*, const char*)>("rename");
    return rename_file(from, to);
}

}  // extern "C"
