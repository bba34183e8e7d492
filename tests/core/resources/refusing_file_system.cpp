#include "tests/core/resources/refusing_file_system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <string_view>

namespace {

const cloakwing::test::RefusedCalls* refused = nullptr;

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// open(2) and openat(2) take a mode only for a file they may create.
bool takes_mode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

bool refuses_nameless(int flags) {
    return refused != nullptr && refused->anonymous_files && (flags & O_TMPFILE) == O_TMPFILE;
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
    va_list args;
    va_start(args, flags);
    const mode_t mode = takes_mode(flags) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    va_end(args);
    if (refuses_nameless(flags)) return refuse(EOPNOTSUPP);
    static const auto open_file = real<int (*)(const char*, int, ...)>("open");
    return open_file(path, flags, mode);
}

// The output folder is opened once and its files made relative to it.
int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = takes_mode(flags) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    va_end(args);
    if (refuses_nameless(flags)) return refuse(EOPNOTSUPP);
    static const auto open_file = real<int (*)(int, const char*, int, ...)>("openat");
    const int fd = open_file(dir, path, flags, mode);
    const std::string_view name(path);
    const bool placeholder = (flags & O_CREAT) != 0 && (flags & O_WRONLY) != 0 &&
                             !name.ends_with(".part") && !name.ends_with(".lock");
    if (fd >= 0 && placeholder && refused != nullptr && refused->save_over_placeholder) {
        static const auto unlink_file = real<int (*)(int, const char*, int)>("unlinkat");
        unlink_file(dir, path, 0);
        const int theirs = open_file(dir, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (theirs >= 0) {
            (void)::write(theirs, "theirs", 6);
            ::close(theirs);
        }
    }
    return fd;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    if (refused != nullptr && refused->stop_in_rename) ::raise(SIGSTOP);
    static const auto rename_file = real<int (*)(int, const char*, int, const char*)>("renameat");
    return rename_file(from_dir, from, to_dir, to);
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

// A link by descriptor follows /proc's entry or names the descriptor itself; one between two
// names is a hard link.
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    const bool by_fd = (flags & (AT_SYMLINK_FOLLOW | AT_EMPTY_PATH)) != 0;
    if (refused != nullptr && refused->linking_by_fd && by_fd) return refuse(EPERM);
    if (refused != nullptr && refused->hard_links && !by_fd) return refuse(EPERM);
    static const auto link_file = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return link_file(from_dir, from, to_dir, to, flags);
}

int unlinkat(int dir, const char* name, int flags) {
    const std::string_view named(name);
    if (refused != nullptr && refused->removing_temporaries && named.ends_with(".part")) {
        return refuse(EIO);
    }
    if (refused != nullptr && refused->removing_marks && named.ends_with(".lock")) {
        return refuse(EIO);
    }
    static const auto unlink_file = real<int (*)(int, const char*, int)>("unlinkat");
    return unlink_file(dir, name, flags);
}

int fstatfs(int fd, struct statfs* where) {
    static const auto stat_fs = real<int (*)(int, struct statfs*)>("fstatfs");
    const int result = stat_fs(fd, where);
    if (result == 0 && refused != nullptr && refused->coarse_times)
        where->f_type = MSDOS_SUPER_MAGIC;
    return result;
}

int fstat(int fd, struct stat* info) {
    static const auto stat_file = real<int (*)(int, struct stat*)>("fstat");
    const int result = stat_file(fd, info);
    if (result == 0 && refused != nullptr && refused->coarse_times && S_ISREG(info->st_mode)) {
        info->st_mtim = {};
        info->st_ctim = {};
    }
    return result;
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
