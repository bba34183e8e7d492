// Our named temporaries and the sweep that removes those whose writer died: whatever moment
// of its work a live writer is at, the sweep passes its files by; and an output that fails
// takes its temporary and its mark with it, so no plaintext stays under a hidden name.
#include "core/files/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "core/file_operations.h"
#include "core/files/file_io.h"
#include "core/files/platform.h"
#include "tests/core/resources/refusing_file_system.h"
#include "tests/support/file_locks.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr RefusedCalls kNoAnonymousFiles{.anonymous_files = true};
constexpr std::string_view kPassword = "Abcdefg!";
constexpr std::string_view kTemporary = ".cloakwing-0123456789ab.part";
constexpr std::string_view kMark = ".cloakwing-0123456789ab.lock";

enum class Lock { held, free };

// A file a writer has open, with or without the exclusive lock it takes on it.
class HeldFile {
  public:
    HeldFile(const fs::path& path, std::string_view text, Lock lock)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {
        ok_ = fd_ >= 0 && ::write(fd_, text.data(), text.size()) == std::ssize(text) &&
              (lock == Lock::free || ::flock(fd_, LOCK_EX | LOCK_NB) == 0);
    }
    ~HeldFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool ok() const { return ok_; }

  private:
    int fd_;
    bool ok_ = false;
};

using testing_support::can_lock;

// The sweep runs whenever an output is made in the folder.
void sweep(const fs::path& folder) { ASSERT_TRUE(OutputFile::create_in(folder).ok()); }

using Sweep = TempFolderTest;

// A writer, caught at each moment of its work by the files and locks it holds then. Either
// lock still held means someone is writing; only a mark and temporary both free are left over.
TEST_F(Sweep, PassesByATemporaryWhileItsWriterHoldsEitherOfItsLocks) {
    const struct {
        const char* moment;
        Lock mark;
        std::optional<Lock> temporary;  // none: not made yet
        bool swept;
    } kCases[] = {
        {"writing, both locked", Lock::held, Lock::held, false},
        {"the temporary made, its lock not yet taken", Lock::held, Lock::free, false},
        {"the mark made, the temporary not yet", Lock::held, std::nullopt, false},
        {"only the temporary still locked", Lock::free, Lock::held, false},
        {"its writer gone, both free", Lock::free, Lock::free, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.moment);
        const fs::path folder = folder_ / c.moment;
        fs::create_directory(folder);
        const HeldFile mark(folder / kMark, platform::kMarkText, c.mark);
        ASSERT_TRUE(mark.ok());
        std::optional<HeldFile> temporary;
        if (c.temporary) {
            temporary.emplace(folder / kTemporary, "plaintext", *c.temporary);
            ASSERT_TRUE(temporary->ok());
        }
        const std::set<std::string> before = listing(folder);

        sweep(folder);
        EXPECT_EQ(listing(folder), c.swept ? std::set<std::string>{} : before);
        if (c.temporary && !c.swept) {
            EXPECT_EQ(read_file(folder / kTemporary), "plaintext");
        }
    }
}

using NamedTemporaryFile = TempFolderTest;

// Both locks are taken as the files are made and kept until the output has its name.
TEST_F(NamedTemporaryFile, ItsWriterHoldsTheTemporaryAndTheMarkLockedUntilItCommits) {
    Refusals refusals(kNoAnonymousFiles);
    auto output = OutputFile::create_in(folder_);
    ASSERT_TRUE(output.ok()) << output.failure().text;
    ASSERT_TRUE(output.value().write("plaintext").ok());
    const fs::path temporary = ours_in(folder_, ".part");
    const fs::path mark = ours_in(folder_, ".lock");
    ASSERT_FALSE(temporary.empty());
    ASSERT_FALSE(mark.empty());
    EXPECT_FALSE(can_lock(temporary));
    EXPECT_FALSE(can_lock(mark));

    sweep(folder_);
    EXPECT_EQ(listing(folder_),
              (std::set<std::string>{temporary.filename().string(), mark.filename().string()}));
    const auto written = output.value().commit("notes.txt");
    ASSERT_TRUE(written.ok()) << written.failure().text;
    EXPECT_EQ(listing(folder_), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(read_file(written.value().path), "plaintext");
}

// On a file system that takes no locks (NFS without its lock service) a writer cannot show it
// is alive, so nothing can be known to be abandoned and nothing is removed.
TEST_F(NamedTemporaryFile, WhereNothingCanBeLockedTheSweepRemovesNothing) {
    constexpr RefusedCalls kNoLocks{.anonymous_files = true, .locks = true};
    const fs::path dead = folder_ / "dead writer";
    fs::create_directory(dead);
    constexpr std::string_view kLoneMark =
        ".cloakwing-aaaaaaaaaaaa.lock";  // its writer's first step
    {
        const HeldFile mark(dead / kMark, platform::kMarkText, Lock::free);
        const HeldFile temporary(dead / kTemporary, "plaintext", Lock::free);
        const HeldFile lone_mark(dead / kLoneMark, platform::kMarkText, Lock::free);
        ASSERT_TRUE(mark.ok() && temporary.ok() && lone_mark.ok());
    }
    Refusals refusals(kNoLocks);
    sweep(dead);
    EXPECT_EQ(listing(dead), (std::set<std::string>{std::string(kLoneMark), std::string(kMark),
                                                    std::string(kTemporary)}));

    auto live = OutputFile::create_in(folder_);
    ASSERT_TRUE(live.ok()) << live.failure().text;
    ASSERT_TRUE(live.value().write("plaintext").ok());
    const std::set<std::string> writing = listing(folder_);
    // The folder above with its three files, the temporary and its mark.
    ASSERT_EQ(writing.size(), 6u);
    sweep(folder_);
    EXPECT_EQ(listing(folder_), writing);
    const auto written = live.value().commit("notes.txt");
    ASSERT_TRUE(written.ok()) << written.failure().text;
    EXPECT_EQ(read_file(written.value().path), "plaintext");
}

// Every way an output can fail after bytes went into its temporary: nothing is left, neither
// the temporary, which may hold plaintext, nor its mark.
TEST_F(NamedTemporaryFile, AFailedOutputTakesItsTemporaryAndItsMarkWithIt) {
    constexpr std::size_t kBytes = std::size_t{3} << 20;  // several batches reach the temporary
    const fs::path plain = folder_ / "plain.bin";
    write_file(plain, sample_bytes(kBytes));
    const FileOutcome sealed = encrypt_file(plain, kPassword, folder_);
    ASSERT_EQ(sealed.kind, FileOutcome::Kind::written) << sealed.reason;
    Bytes damaged = bytes_of(read_file(sealed.written));
    char& late = reinterpret_cast<char&>(damaged[damaged.size() - 10]);
    late = late == 'A' ? 'B' : 'A';  // another Base64 letter: only the HMAC at the end notices
    write_file(folder_ / "damaged.bin.enc", damaged);

    const auto stop_halfway = [](std::uint64_t done, std::uint64_t total) {
        return done < total / 2;
    };
    const struct {
        const char* failure;
        FileOutcome::Kind kind;
        FileOutcome (*run)(const fs::path& folder, const fs::path& work, const ProgressFn&);
    } kCases[] = {
        {"decryption of a token damaged at its end", FileOutcome::Kind::wrong_password_or_damaged,
         [](const fs::path& out, const fs::path& work, const ProgressFn&) {
             return decrypt_file(work / "damaged.bin.enc", kPassword, out, WhenFolderRefuses::fail);
         }},
        {"decryption under a wrong password", FileOutcome::Kind::wrong_password_or_damaged,
         [](const fs::path& out, const fs::path& work, const ProgressFn&) {
             return decrypt_file(work / "plain.bin.enc", "Wrong#pw", out, WhenFolderRefuses::fail);
         }},
        {"decryption cancelled halfway", FileOutcome::Kind::cancelled,
         [](const fs::path& out, const fs::path& work, const ProgressFn& progress) {
             return decrypt_file(work / "plain.bin.enc", kPassword, out, WhenFolderRefuses::fail,
                                 progress);
         }},
        {"encryption cancelled halfway", FileOutcome::Kind::cancelled,
         [](const fs::path& out, const fs::path& work, const ProgressFn& progress) {
             return encrypt_file(work / "plain.bin", kPassword, out, progress);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.failure);
        const fs::path out = folder_ / c.failure;
        fs::create_directory(out);
        Refusals refusals(kNoAnonymousFiles);
        const FileOutcome outcome = c.run(out, folder_, stop_halfway);
        EXPECT_EQ(outcome.kind, c.kind) << outcome.reason;
        EXPECT_EQ(listing(out), std::set<std::string>{});
    }

    // An output let go of before its commit, as on any failure of the caller's.
    Refusals refusals(kNoAnonymousFiles);
    const fs::path out = folder_ / "dropped";
    fs::create_directory(out);
    {
        auto output = OutputFile::create_in(out);
        ASSERT_TRUE(output.ok()) << output.failure().text;
        ASSERT_TRUE(output.value().write("plaintext").ok());
        ASSERT_EQ(listing(out).size(), 2u);
    }
    EXPECT_EQ(listing(out), std::set<std::string>{});
}

}  // namespace
}  // namespace cloakwing::test
