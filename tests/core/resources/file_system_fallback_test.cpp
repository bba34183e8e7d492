// File systems that lack the calls the output normally takes its name with, and the named
// temporaries they fall back to: every output still takes a free name without replacing
// anything, and a temporary whose writer died is removed by the next output in its folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/scoped_umask.h"
#include "core/files/file_io.h"
#include "tests/core/resources/refusing_file_system.h"
#include "tests/core/support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr RefusedCalls kNoAnonymousFiles{.anonymous_files = true};

fs::perms permissions_of(const fs::path& path) { return fs::status(path).permissions(); }

Result<fs::path> write_output(const fs::path& folder, std::string_view name, std::string_view text,
                              fs::perms permissions) {
    auto output = OutputFile::create_in(folder);
    if (!output) return output.failure();
    if (auto written = output.value().write(text); !written) return written.failure();
    return output.value().commit(name, permissions);
}

using FileSystemWithout = TempFolderTest;

TEST_F(FileSystemWithout, SomeCallsEveryOutputStillTakesAFreeNameAndReplacesNothing) {
    const fs::perms kWanted =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;  // 0640
    const struct {
        const char* name;
        RefusedCalls refused;
    } kCases[] = {
        {"anonymous files", kNoAnonymousFiles},
        {"an exclusive rename",
         {.anonymous_files = true, .exclusive_rename = true, .rename_error = EINVAL}},
        {"exclusive rename and hard links (VM shared folder)",
         {.anonymous_files = true,
          .exclusive_rename = true,
          .rename_error = EINVAL,
          .hard_links = true}},
        {"rename flags and hard links, said as EPERM (FUSE)",
         {.anonymous_files = true,
          .exclusive_rename = true,
          .rename_error = EPERM,
          .hard_links = true}},
        {"links to anonymous files", {.linking_by_fd = true}},
    };
    for (const auto& [name, refused_calls] : kCases) {
        SCOPED_TRACE(name);
        const fs::path folder = folder_ / name;
        fs::create_directory(folder);
        write_file(folder / "notes.txt", bytes_of("old"));

        Refusals refusals(refused_calls);
        const auto taken = write_output(folder, "notes.txt", "new", kWanted);
        ASSERT_TRUE(taken.ok()) << taken.failure().text;
        const auto fresh = write_output(folder, "fresh.txt", "fresh", kWanted);
        ASSERT_TRUE(fresh.ok()) << fresh.failure().text;

        EXPECT_EQ(taken.value(), folder / "notes (2).txt");
        EXPECT_EQ(fresh.value(), folder / "fresh.txt");
        EXPECT_EQ(text_of(read_file(folder / "notes.txt")), "old");
        EXPECT_EQ(text_of(read_file(taken.value())), "new");
        EXPECT_EQ(text_of(read_file(fresh.value())), "fresh");
        EXPECT_EQ(permissions_of(taken.value()), kWanted);
        EXPECT_EQ(listing(folder),
                  (std::set<std::string>{"fresh.txt", "notes (2).txt", "notes.txt"}));
    }
}

// The one name in `folder` that is a hidden temporary of ours.
fs::path temporary_in(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".cloakwing-") && name.ends_with(".part")) return entry.path();
    }
    return {};
}

bool can_lock(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

using NamedTemporary = TempFolderTest;

TEST_F(NamedTemporary, IsOwnerOnlyAndLockedWhileItIsWritten) {
    const testing_support::ScopedUmask nothing_masked(0);  // so the mode seen is the one asked for
    Refusals refusals(kNoAnonymousFiles);
    auto output = OutputFile::create_in(folder_);
    ASSERT_TRUE(output.ok()) << output.failure().text;
    ASSERT_TRUE(output.value().write("plaintext").ok());

    const fs::path temporary = temporary_in(folder_);
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(permissions_of(temporary), kOwnerReadWrite);
    EXPECT_FALSE(can_lock(temporary));
    // Another output in the folder sweeps it, and must pass this one by.
    auto other = OutputFile::create_in(folder_);
    ASSERT_TRUE(other.ok()) << other.failure().text;
    EXPECT_TRUE(fs::exists(temporary));

    const auto written = output.value().commit("notes.txt", kOwnerReadWrite);
    ASSERT_TRUE(written.ok()) << written.failure().text;
    EXPECT_EQ(text_of(read_file(written.value())), "plaintext");
}

// A process that holds `path` open and locked, as a writer does, until it is killed.
class LockHolder {
  public:
    explicit LockHolder(const fs::path& path) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), O_RDWR);
            const char done = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)::write(ready[1], &done, 1);
            for (;;) ::pause();
        }
        char done = 'n';
        (void)::read(ready[0], &done, 1);
        locked_ = done == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder() { kill(); }
    bool locked() const { return locked_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

TEST_F(NamedTemporary, OnesLeftByADeadWriterAreRemovedByTheNextOutputAndNothingElse) {
    const std::set<std::string> kNotOurs = {
        ".cloakwing-0123456789AB.part",      // our names are lower-case
        ".cloakwing-0123.part",              // and have twelve digits
        ".cloakwing-0123456789ab.part.bak",  // and end there
        "cloakwing-0123456789ab.part",
        "notes.part",
        "target",
    };
    for (const bool anonymous_refused : {true, false}) {
        SCOPED_TRACE(anonymous_refused ? "named temporaries" : "anonymous files");
        const fs::path folder = folder_ / (anonymous_refused ? "named" : "anonymous");
        fs::create_directory(folder);
        for (const std::string& name : kNotOurs) write_file(folder / name, bytes_of("keep"));
        fs::create_directory(folder / ".cloakwing-aaaaaaaaaaaa.part");
        fs::create_symlink("target", folder / ".cloakwing-bbbbbbbbbbbb.part");
        write_file(folder / ".cloakwing-0123456789ab.part", bytes_of("a dead writer's"));
        write_file(folder / ".cloakwing-00112233aabb.part", bytes_of("a live writer's"));
        LockHolder writer(folder / ".cloakwing-00112233aabb.part");
        ASSERT_TRUE(writer.locked());

        RefusedCalls refused;
        refused.anonymous_files = anonymous_refused;
        Refusals refusals(refused);
        std::set<std::string> expected = kNotOurs;
        expected.insert({".cloakwing-aaaaaaaaaaaa.part", ".cloakwing-bbbbbbbbbbbb.part",
                         ".cloakwing-00112233aabb.part", "first.txt"});
        ASSERT_TRUE(write_output(folder, "first.txt", "x", kOwnerReadWrite).ok());
        EXPECT_EQ(listing(folder), expected);

        writer.kill();
        ASSERT_TRUE(write_output(folder, "second.txt", "x", kOwnerReadWrite).ok());
        expected.erase(".cloakwing-00112233aabb.part");
        expected.insert("second.txt");
        EXPECT_EQ(listing(folder), expected);
        for (const std::string& name : kNotOurs) {
            EXPECT_EQ(text_of(read_file(folder / name)), "keep") << name;
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
