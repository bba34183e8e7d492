// "The same file, unchanged": what Delete relies on before it removes a source.
#include "core/files/file_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

struct timespec modified_time_of(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mtim;
}

// Writes `text` over the start of `file`, in place, and puts its old modification time back,
// as cp -p, rsync -t or tar leave a file they rewrote.
void rewrite_keeping_the_time(const fs::path& file, const std::string& text) {
    const struct timespec old = modified_time_of(file);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    const struct timespec times[2] = {old, old};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

// The kernel's file clock moves in ticks of a few milliseconds: waits until a file made now
// would show a change time after `identity`'s, so that the change below is one it can show.
void wait_past_change_time_of(const FileIdentity& identity, const fs::path& probe) {
    for (;;) {
        write_file(probe, bytes_of("tick"));
        const auto now = identity_of(probe);
        ASSERT_TRUE(now);
        if (now->times.changed_seconds != identity.times.changed_seconds ||
            now->times.changed_nanoseconds != identity.times.changed_nanoseconds) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

using SameFile = TempFolderTest;

TEST_F(SameFile, IsTheSameOnlyWhileNothingAboutItChanged) {
    const struct {
        const char* why;
        void (*meanwhile)(const fs::path& file);
        bool same;
    } kCases[] = {
        {"left alone", [](const fs::path&) {}, true},
        {"rewritten at the same size with its old modification time put back",
         [](const fs::path& file) { rewrite_keeping_the_time(file, "FIRST"); }, false},
        {"its permissions changed", [](const fs::path& file) { ::chmod(file.c_str(), 0640); },
         false},
        {"appended to",
         [](const fs::path& file) { write_file(file, bytes_of("first version, and more")); },
         false},
        {"given another name, which changes nothing in it",
         [](const fs::path& file) { fs::create_hard_link(file, file.string() + " too"); }, true},
        {"given another name and rewritten with its time put back: its names keep the content",
         [](const fs::path& file) {
             fs::create_hard_link(file, file.string() + " too");
             rewrite_keeping_the_time(file, "FIRST");
         },
         true},
        {"replaced by a new file under its name",
         [](const fs::path& file) {
             const fs::path saved = file.string() + "~";
             write_file(saved, bytes_of("first version"));
             fs::rename(saved, file);
         },
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const fs::path file = folder_ / "report.txt";
        write_file(file, bytes_of("first version"));
        ::chmod(file.c_str(), 0600);
        const auto before = identity_of(file);
        ASSERT_TRUE(before);
        wait_past_change_time_of(*before, folder_ / "probe");

        c.meanwhile(file);
        const auto after = identity_of(file);
        ASSERT_TRUE(after);
        EXPECT_EQ(*after == *before, c.same);
        fs::remove(file);
        fs::remove(file.string() + " too");
    }
}

TEST(SameFileParts, EachPartAloneChangingMakesItAnotherFile) {
    const FileIdentity read{7, 4242, 1000, {1700000000, 250, 1700000100, 500}, 1};
    const struct {
        const char* why;
        void (*change)(FileIdentity& now);
        bool same;
    } kCases[] = {
        {"nothing", [](FileIdentity&) {}, true},
        {"another device", [](FileIdentity& now) { ++now.device; }, false},
        {"another inode", [](FileIdentity& now) { ++now.inode; }, false},
        {"another size", [](FileIdentity& now) { ++now.size; }, false},
        {"modified a second later", [](FileIdentity& now) { ++now.times.modified_seconds; }, false},
        {"modified a nanosecond later", [](FileIdentity& now) { ++now.times.modified_nanoseconds; },
         false},
        {"changed a second later", [](FileIdentity& now) { ++now.times.changed_seconds; }, false},
        {"changed a nanosecond later", [](FileIdentity& now) { ++now.times.changed_nanoseconds; },
         false},
        // A name added or removed moves the change time and leaves the content as it was.
        {"another name, its change time moved with it",
         [](FileIdentity& now) {
             ++now.links;
             ++now.times.changed_nanoseconds;
         },
         true},
        {"a name fewer, its change time moved with it",
         [](FileIdentity& now) {
             now.links = 0;
             ++now.times.changed_seconds;
         },
         true},
        {"another name and modified",
         [](FileIdentity& now) {
             ++now.links;
             ++now.times.changed_nanoseconds;
             ++now.times.modified_nanoseconds;
         },
         false},
        {"another name and another size",
         [](FileIdentity& now) {
             ++now.links;
             ++now.times.changed_nanoseconds;
             ++now.size;
         },
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        FileIdentity now = read;
        c.change(now);
        EXPECT_EQ(now == read, c.same);
        EXPECT_EQ(read == now, c.same);
    }
}

TEST_F(SameFile, TakesItsTimesFromTheFile) {
    const fs::path file = folder_ / "dated.txt";
    write_file(file, bytes_of("dated"));
    // The access time far from both others, so a time read from the wrong field shows.
    const struct timespec times[2] = {{1000000000, 111}, {1500000000, 222}};
    // The kernel's file clock may lag the wall clock by a tick.
    const std::int64_t before_change = static_cast<std::int64_t>(::time(nullptr)) - 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    const auto identity = identity_of(file);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->times.modified_seconds, 1500000000);
    EXPECT_EQ(identity->times.modified_nanoseconds, 222);
    EXPECT_GE(identity->times.changed_seconds, before_change);
    EXPECT_NE(identity->times.changed_nanoseconds, 111);
    EXPECT_EQ(identity->size, 5u);
    EXPECT_EQ(identity->links, 1u);
}

TEST_F(SameFile, IsNothingWhenThereIsNoFile) { EXPECT_FALSE(identity_of(folder_ / "missing")); }

}  // namespace
}  // namespace cloakwing::test
