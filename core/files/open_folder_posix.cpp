#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/file_names.h"
#include "core/files/open_folder.h"

namespace cloakwing {

namespace {

constexpr uid_t kRoot = 0;

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

Failure refused(const std::filesystem::path& folder, const std::string& why) {
    return Failure::io("refusing to write in " + utf8_of(folder) + ": " + why);
}

// Whether `gid` is the private group of the user `uid` (as Debian gives every user, with a
// umask of 002): that user's primary group, with no other member. Its write bit lets nobody
// else in, as ssh on Debian also holds.
bool private_group_of(uid_t uid, gid_t gid) {
    constexpr std::size_t kRecordBytes = 16384;
    std::vector<char> user_record(kRecordBytes), group_record(kRecordBytes);
    struct passwd user {};
    struct passwd* found_user = nullptr;
    struct group group {};
    struct group* found_group = nullptr;
    if (::getpwuid_r(uid, &user, user_record.data(), user_record.size(), &found_user) != 0 ||
        found_user == nullptr || user.pw_gid != gid ||
        ::getgrgid_r(gid, &group, group_record.data(), group_record.size(), &found_group) != 0 ||
        found_group == nullptr) {
        return false;
    }
    for (char** member = group.gr_mem; *member != nullptr; ++member) {
        if (std::strcmp(*member, user.pw_name) != 0) return false;
    }
    return true;
}

// Why the user's files must not go into the folder `info` describes, or nothing.
std::optional<std::string> unsafe(const struct stat& info) {
    if (info.st_uid != ::geteuid() && info.st_uid != kRoot) {
        return "it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    const bool group_may_write =
        (info.st_mode & S_IWGRP) != 0 && !private_group_of(info.st_uid, info.st_gid);
    const bool others_write = group_may_write || (info.st_mode & S_IWOTH) != 0;
    if (others_write && (info.st_mode & S_ISVTX) == 0) {
        return "others may write to it (mode " + octal(info.st_mode) + ", without the sticky bit)";
    }
    return std::nullopt;
}

}  // namespace

Result<OpenFolder> OpenFolder::open(const std::filesystem::path& folder, FinalLink link) {
    const int no_follow = link == FinalLink::refuse ? O_NOFOLLOW : 0;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | no_follow);
    bool flushable = true;
#if defined(O_PATH)
    // A folder we may write in but not read can still have files named in it.
    if (fd < 0 && errno == EACCES) {
        fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | no_follow);
        flushable = false;
    }
#endif
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (no_follow != 0 && ::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            return refused(folder,
                           "it is a symbolic link, and only a folder named explicitly "
                           "is followed through one");
        }
        return Failure::io("cannot create a file in " + utf8_of(folder) + ": " +
                           std::generic_category().message(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Failure::io("cannot create a file in " + utf8_of(folder) + ": " +
                           std::generic_category().message(error));
    }
    if (const auto why = unsafe(info)) {
        ::close(fd);
        return refused(folder, *why);
    }
    return OpenFolder(fd, flushable, folder);
}

OpenFolder::~OpenFolder() {
    if (fd_ != kNone) ::close(fd_);
}

}  // namespace cloakwing
