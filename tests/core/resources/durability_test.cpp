// The output must reach stable storage before it takes its real name, and the folder must be
// flushed after the rename. fsync is wrapped here to watch.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "core/file_operations.h"
#include "tests/support/test_support.h"

namespace {

struct Sync {
    ino_t inode;
    bool folder;
    std::string path;  // the name the file had when it was flushed
};

std::vector<Sync>* recorded_syncs = nullptr;
// While set, a folder's flush fails as it does once the file system has given up.
bool folder_flush_fails = false;

class SyncRecorder {
  public:
    SyncRecorder() { recorded_syncs = &syncs; }
    ~SyncRecorder() { recorded_syncs = nullptr; }
    std::vector<Sync> syncs;
};

}  // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (recorded_syncs != nullptr) {
        struct stat info {};
        fstat(fd, &info);
        char path[4096] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
        recorded_syncs->push_back(
            {info.st_ino, S_ISDIR(info.st_mode), std::string(path, length > 0 ? length : 0)});
    }
    struct stat info {};
    if (folder_flush_fails && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

namespace cloakwing::test {
namespace {

ino_t inode_of(const fs::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_ino;
}

class Durability : public TempFolderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Durability, OutputIsFlushedBeforeItTakesItsNameThenItsFolderAfterwards) {
    const bool decrypt = GetParam();
    const fs::path vault = fs::canonical(folder_) / "vault";
    fs::create_directory(vault);
    write_file(folder_ / "notes.txt", sample_bytes(5000));
    fs::path target = folder_ / "notes.txt";
    if (decrypt) {
        target = encrypt_file(target, "Abcdefg!", vault).written;
        fs::remove(folder_ / "notes.txt");
    }

    SyncRecorder recorder;
    const FileOutcome result =
        decrypt ? decrypt_file(target, "Abcdefg!", vault, WhenFolderRefuses::fail)
                : encrypt_file(target, "Abcdefg!", vault);
    ASSERT_EQ(result.kind, FileOutcome::Kind::written) << result.reason;

    const auto& syncs = recorder.syncs;
    std::size_t file_sync = syncs.size();
    for (std::size_t i = 0; i < syncs.size(); ++i) {
        if (!syncs[i].folder && syncs[i].inode == inode_of(result.written)) file_sync = i;
    }
    ASSERT_LT(file_sync, syncs.size()) << "the output was never flushed";
    // Flushed in its folder while it had no name yet ("#<inode> (deleted)" in /proc) or only
    // its hidden temporary one.
    const fs::path flushed_as = syncs[file_sync].path;
    EXPECT_EQ(flushed_as.parent_path(), vault);
    const char first = flushed_as.filename().string().front();
    EXPECT_TRUE(first == '#' || first == '.') << flushed_as;

    bool folder_synced_after = false;
    for (std::size_t i = file_sync + 1; i < syncs.size(); ++i) {
        folder_synced_after =
            folder_synced_after || (syncs[i].folder && syncs[i].inode == inode_of(vault));
    }
    EXPECT_TRUE(folder_synced_after);
}

class FailingFolderFlush {
  public:
    FailingFolderFlush() { folder_flush_fails = true; }
    ~FailingFolderFlush() { folder_flush_fails = false; }
};

// The output's name is only lasting once its folder is flushed: a failed flush is no success,
// and the file under its name is said to be possibly lost. It is left there, whole.
TEST_P(Durability, AFolderThatCannotBeFlushedFailsTheFileAndSaysItMayNotBeOnDisk) {
    const bool decrypt = GetParam();
    const fs::path vault = fs::canonical(folder_) / "vault";
    fs::create_directory(vault);
    const Bytes contents = sample_bytes(5000);
    write_file(folder_ / "notes.txt", contents);
    fs::path target = folder_ / "notes.txt";
    if (decrypt) target = encrypt_file(target, "Abcdefg!", folder_).written;

    FileOutcome result(FileOutcome::Kind::cancelled);
    {
        const FailingFolderFlush failing;
        result = decrypt ? decrypt_file(target, "Abcdefg!", vault, WhenFolderRefuses::fail)
                         : encrypt_file(target, "Abcdefg!", vault);
    }
    EXPECT_EQ(result.kind, FileOutcome::Kind::failed);
    EXPECT_TRUE(result.written.empty());
    const fs::path left = vault / (decrypt ? "notes.txt" : "notes.txt.enc");
    EXPECT_EQ(result.reason, "wrote " + left.string() +
                                 " but cannot flush its folder: Input/output error; the file may "
                                 "not be on disk");
    EXPECT_EQ(listing(vault), (std::set<std::string>{left.filename().string()}));
    if (decrypt) {
        EXPECT_EQ(bytes_of(read_file(left)), contents);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, Durability, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "decrypt" : "encrypt"; });

}  // namespace
}  // namespace cloakwing::test
