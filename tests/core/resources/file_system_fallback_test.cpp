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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file_io.h"
#include "core/files/temporary_files.h"
#include "tests/core/resources/refusing_file_system.h"
#include "tests/support/file_locks.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr RefusedCalls kNoAnonymousFiles{.anonymous_files = true};

fs::perms permissions_of(const fs::path& path) { return fs::status(path).permissions(); }

Result<fs::path> write_output(const fs::path& folder, std::string_view name, std::string_view text,
                              fs::perms permissions) {
    auto output = OutputFile::create_in(folder);
    if (!output) return output.failure();
    if (auto written = output.value().write(text); !written) return written.failure();
    auto committed = output.value().commit(name, permissions);
    if (!committed) return committed.failure();
    return committed.value().path;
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
        EXPECT_EQ(read_file(folder / "notes.txt"), "old");
        EXPECT_EQ(read_file(taken.value()), "new");
        EXPECT_EQ(read_file(fresh.value()), "fresh");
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

using testing_support::can_lock;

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
    EXPECT_EQ(read_file(written.value().path), "plaintext");
}

// A process that makes a temporary as a writer does and writes to it until it is killed.
class Writer {
  public:
    explicit Writer(const fs::path& folder) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            auto open_folder = OpenFolder::open(folder, FinalLink::refuse);
            auto temporary = open_folder ? create_locked_temporary(open_folder.value())
                                         : Result<cloakwing::NamedTemporary>(open_folder.failure());
            const char done =
                temporary.ok() && ::write(temporary.value().fd, "plain", 5) == 5 ? 'y' : 'n';
            (void)::write(ready[1], &done, 1);
            for (;;) ::pause();
        }
        char done = 'n';
        (void)::read(ready[0], &done, 1);
        started_ = done == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Writer() { kill(); }
    bool started() const { return started_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    bool started_ = false;
};

TEST_F(NamedTemporary, OnesLeftByADeadWriterAreRemovedByTheNextOutputAndNothingElse) {
    const std::set<std::string> kNotOurs = {
        ".cloakwing-0123456789ab.part",      // named like ours, but has no mark
        ".cloakwing-00112233aabb.part",      // nor has this one: what is named like its mark
        ".cloakwing-00112233aabb.lock",      // does not hold our text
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
        fs::create_directory(folder / ".cloakwing-aaaaaaaaaaaa.lock");
        fs::create_symlink("target", folder / ".cloakwing-bbbbbbbbbbbb.lock");
        {
            Writer dead(folder);
            ASSERT_TRUE(dead.started());
        }
        Writer live(folder);
        ASSERT_TRUE(live.started());
        std::set<std::string> expected = kNotOurs;
        expected.insert({".cloakwing-aaaaaaaaaaaa.lock/", ".cloakwing-bbbbbbbbbbbb.lock"});
        const std::set<std::string> before_first = listing(folder);

        RefusedCalls refused;
        refused.anonymous_files = anonymous_refused;
        Refusals refusals(refused);
        ASSERT_TRUE(write_output(folder, "first.txt", "x", kOwnerReadWrite).ok());
        // What is left beside ours: the live writer's temporary and mark.
        std::set<std::string> live_ones;
        for (const std::string& name : listing(folder)) {
            if (!expected.contains(name) && name != "first.txt") live_ones.insert(name);
        }
        EXPECT_EQ(live_ones.size(), 2u);
        EXPECT_EQ(before_first.size(), expected.size() + 4);  // two writers, two files each

        live.kill();
        ASSERT_TRUE(write_output(folder, "second.txt", "x", kOwnerReadWrite).ok());
        expected.insert({"first.txt", "second.txt"});
        EXPECT_EQ(listing(folder), expected);
        for (const std::string& name : kNotOurs) {
            EXPECT_EQ(read_file(folder / name), "keep") << name;
        }
    }
}

// A writer in another process that stops each time before it locks a file (a new mark, then
// its temporary): killed there, it leaves what a kill at that moment leaves.
class StoppingWriter {
  public:
    explicit StoppingWriter(const fs::path& folder) {
        pid_ = ::fork();
        if (pid_ == 0) {
            RefusedCalls stopping = kNoAnonymousFiles;
            stopping.stop_before_file_lock = true;
            Refusals refusals(stopping);
            const auto written = write_output(folder, "secret.txt", "plaintext", kOwnerReadWrite);
            ::_exit(written.ok() ? 0 : 1);
        }
    }
    ~StoppingWriter() { kill(); }
    // True when it stopped again, false once it has ended.
    bool stopped() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WUNTRACED) != pid_) return false;
        if (WIFSTOPPED(status)) return true;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return false;
    }
    void go_on() { ::kill(pid_, SIGCONT); }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    int exit_code() const { return exit_code_; }

  private:
    pid_t pid_ = -1;
    int exit_code_ = -1;
};

std::set<std::string> our_marks_in(const fs::path& folder) {
    std::set<std::string> marks;
    for (const std::string& name : listing(folder)) {
        if (is_our_mark_name(name)) marks.insert(name);
    }
    return marks;
}

// A writer killed after making its mark and before writing our text into it leaves an empty
// mark and nothing else, and the next output removes it. An empty mark that someone holds
// locked is left alone.
TEST_F(NamedTemporary, AnEmptyMarkLeftByAWriterKilledBeforeItsTextGoesWithTheNextOutput) {
    const fs::path folder = folder_ / "out";
    fs::create_directory(folder);
    {
        StoppingWriter writer(folder);
        ASSERT_TRUE(writer.stopped()) << "the writer never reached its mark's lock";
        const std::set<std::string> marks = our_marks_in(folder);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(fs::file_size(folder / *marks.begin()), 0u);
    }
    const fs::path locked = folder / ".cloakwing-0123456789ab.lock";
    write_file(locked, std::string_view());
    const int holder = ::open(locked.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    Refusals refusals(kNoAnonymousFiles);
    ASSERT_TRUE(write_output(folder, "next.txt", "x", kOwnerReadWrite).ok());
    EXPECT_EQ(listing(folder), (std::set<std::string>{locked.filename().string(), "next.txt"}));
    ::close(holder);
}

// Until a live writer has locked its new mark, the mark looks just like a dead writer's, and a
// sweep removes it. The writer then makes another: at no moment does its temporary lie there
// without a mark beside it, which would leave it to nobody after a crash.
TEST_F(NamedTemporary, AWriterWhoseEmptyMarkWasSweptMakesAnotherAndFinishes) {
    const fs::path folder = folder_ / "out";
    fs::create_directory(folder);
    StoppingWriter writer(folder);
    ASSERT_TRUE(writer.stopped());
    ASSERT_EQ(our_marks_in(folder).size(), 1u);
    {
        Refusals refusals(kNoAnonymousFiles);
        ASSERT_TRUE(write_output(folder, "first.txt", "x", kOwnerReadWrite).ok());
    }
    EXPECT_EQ(listing(folder), std::set<std::string>{"first.txt"});
    for (writer.go_on(); writer.stopped(); writer.go_on()) {
        for (const std::string& name : listing(folder)) {
            if (!is_our_temporary_name(name)) continue;
            const std::string mark = name.substr(0, name.size() - std::strlen(".part")) + ".lock";
            EXPECT_TRUE(fs::exists(folder / mark)) << name << " has no mark";
        }
    }
    EXPECT_EQ(writer.exit_code(), 0);
    EXPECT_EQ(listing(folder), (std::set<std::string>{"first.txt", "secret.txt"}));
    EXPECT_EQ(read_file(folder / "secret.txt"), "plaintext");
}

TEST_F(NamedTemporary, APlaceholderLeftByAWriterKilledBeforeItsRenameGoesButNoUsersFile) {
    // Without links or an exclusive rename, the final name is claimed with an empty file first.
    constexpr RefusedCalls kLastResort{.anonymous_files = true,
                                       .exclusive_rename = true,
                                       .rename_error = EINVAL,
                                       .hard_links = true};
    const struct {
        const char* name;
        bool replaced_by_user;  // the placeholder removed and an empty file of theirs made there
        const char* next_name;
    } kCases[] = {
        {"the placeholder as the writer left it", false, "secret.txt"},
        {"a user's empty file in its place", true, "secret (2).txt"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folder_ / (c.replaced_by_user ? "replaced" : "left");
        fs::create_directory(folder);
        write_file(folder / "empty.txt", "");

        const pid_t writer = ::fork();
        if (writer == 0) {
            RefusedCalls stopping = kLastResort;
            stopping.stop_in_rename = true;
            Refusals refusals(stopping);
            (void)write_output(folder, "secret.txt", "plaintext", kOwnerReadWrite);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the writer never reached the rename";
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        ASSERT_EQ(listing(folder).size(), 4u);  // empty.txt, secret.txt, a temporary, its mark
        EXPECT_EQ(fs::file_size(folder / "secret.txt"), 0u);
        if (c.replaced_by_user) {
            fs::remove(folder / "secret.txt");
            write_file(folder / "secret.txt", "");
            // Copied in with its own time, as a user's file comes.
            fs::last_write_time(folder / "secret.txt",
                                fs::file_time_type::clock::now() - std::chrono::hours(24));
        }

        Refusals refusals(kLastResort);
        const auto next = write_output(folder, "secret.txt", "again", kOwnerReadWrite);
        ASSERT_TRUE(next.ok()) << next.failure().text;
        EXPECT_EQ(next.value(), folder / c.next_name);
        std::set<std::string> expected = {"empty.txt", "secret.txt", c.next_name};
        EXPECT_EQ(listing(folder), expected);
        EXPECT_EQ(read_file(next.value()), "again");
    }
}

using OutputFolderOpenedOnce = TempFolderTest;

// The folder is looked up once, when the output is made: moved away while the file is written,
// with a link to another folder put in its place, it still gets the file, and the link's
// target gets nothing, whichever way the file system names files.
TEST_F(OutputFolderOpenedOnce, AFolderMovedAwayMidRunKeepsItsFileAndALinkInItsPlaceGetsNothing) {
    const struct {
        const char* name;
        RefusedCalls refused;
    } kCases[] = {
        {"anonymous files", {}},
        {"named temporaries", kNoAnonymousFiles},
        {"hard links (ntfs-3g)",
         {.anonymous_files = true, .exclusive_rename = true, .rename_error = EINVAL}},
        {"placeholders (FAT)",
         {.anonymous_files = true,
          .exclusive_rename = true,
          .rename_error = EINVAL,
          .hard_links = true}},
    };
    for (const auto& [name, refused_calls] : kCases) {
        SCOPED_TRACE(name);
        const fs::path root = folder_ / name;
        const fs::path out = root / "out", moved = root / "moved", theirs = root / "theirs";
        fs::create_directories(out);
        fs::create_directory(theirs);
        Refusals refusals(refused_calls);
        auto output = OutputFile::create_in(out);
        ASSERT_TRUE(output.ok()) << output.failure().text;
        ASSERT_TRUE(output.value().write(std::string_view("plain")).ok());
        fs::rename(out, moved);
        fs::create_directory_symlink(theirs, out);
        const auto named = output.value().commit("notes.txt");
        ASSERT_TRUE(named.ok()) << named.failure().text;
        EXPECT_EQ(listing(moved), (std::set<std::string>{"notes.txt"}));
        EXPECT_EQ(read_file(moved / "notes.txt"), "plain");
        EXPECT_TRUE(listing(theirs).empty());
    }
}

using WithoutAnExclusiveRename = TempFolderTest;

// Linked to its name, the file's temporary name would not go (ntfs-3g's unlink failing): no
// success, the message names the temporary that holds the file, the final name is taken back,
// and the temporary keeps its mark, so that the next output in the folder removes it.
TEST_F(WithoutAnExclusiveRename, ATemporaryThatCannotBeRemovedIsAFailureThatNamesIt) {
    const RefusedCalls kLinksOnly{.anonymous_files = true,
                                  .exclusive_rename = true,
                                  .rename_error = EINVAL,
                                  .removing_temporaries = true};
    {
        Refusals refusals(kLinksOnly);
        const auto written = write_output(folder_, "notes.txt", "plain", kOwnerReadWrite);
        ASSERT_FALSE(written.ok());
        const fs::path left = temporary_in(folder_);
        ASSERT_FALSE(left.empty());
        EXPECT_NE(written.failure().text.find("cannot remove the temporary file " + left.string()),
                  std::string::npos)
            << written.failure().text;
        EXPECT_EQ(read_file(left), "plain");
    }
    EXPECT_FALSE(fs::exists(folder_ / "notes.txt"));
    const std::set<std::string> left = listing(folder_);
    EXPECT_EQ(left.size(), 2u) << "the temporary and its mark";
    const auto later = write_output(folder_, "later.txt", "later", kOwnerReadWrite);
    ASSERT_TRUE(later.ok()) << later.failure().text;
    EXPECT_EQ(listing(folder_), (std::set<std::string>{"later.txt"}));
}

// A mark that will not go once the file has its name (FAT's unlink failing with EIO) takes
// nothing from the file: the commit succeeds and says which mark stays, and the next output in
// the folder removes it.
TEST_F(WithoutAnExclusiveRename, AMarkThatCannotBeRemovedAfterTheCommitIsNamed) {
    const RefusedCalls kMarksStay{.anonymous_files = true, .removing_marks = true};
    std::string mark_left;
    {
        Refusals refusals(kMarksStay);
        auto output = OutputFile::create_in(folder_);
        ASSERT_TRUE(output.ok()) << output.failure().text;
        ASSERT_TRUE(output.value().write("plain").ok());
        const auto committed = output.value().commit("notes.txt");
        ASSERT_TRUE(committed.ok()) << committed.failure().text;
        EXPECT_EQ(read_file(committed.value().path), "plain");
        mark_left = committed.value().mark_left;
    }
    const std::set<std::string> left = listing(folder_);
    ASSERT_EQ(left.size(), 2u) << "the file and its mark";
    const std::string mark = *std::find_if(
        left.begin(), left.end(), [](const std::string& name) { return is_our_mark_name(name); });
    EXPECT_EQ(mark_left, "its lock mark " + (folder_ / mark).string() +
                             " could not be removed (Input/output error); it holds nothing of "
                             "the file, and the next file written to " +
                             folder_.string() + " removes it");
    const auto later = write_output(folder_, "later.txt", "later", kOwnerReadWrite);
    ASSERT_TRUE(later.ok()) << later.failure().text;
    EXPECT_EQ(listing(folder_), (std::set<std::string>{"later.txt", "notes.txt"}));
}

// Where the name is claimed with an empty placeholder first (FAT, exFAT), a file another program
// saves under that name before the rename is never written over: both are kept as they are and
// the output fails, saying so.
TEST_F(WithoutAnExclusiveRename, AFileSavedOverThePlaceholderIsKeptAndTheOutputFails) {
    const RefusedCalls kPlaceholders{.anonymous_files = true,
                                     .exclusive_rename = true,
                                     .rename_error = EINVAL,
                                     .hard_links = true,
                                     .save_over_placeholder = true};
    Refusals refusals(kPlaceholders);
    const auto written = write_output(folder_, "notes.txt", "plain", kOwnerReadWrite);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.failure().text.find("another program saved a file under that name"),
              std::string::npos)
        << written.failure().text;
    EXPECT_EQ(read_file(folder_ / "notes.txt"), "theirs");
    EXPECT_EQ(listing(folder_), (std::set<std::string>{"notes.txt"}));
}

using WithCoarseTimes = TempFolderTest;

// Where times cannot show a rewrite (FAT's 2 seconds), a source rewritten at the same size while
// it is read is caught by reading its first and last chunks again; one left alone reads whole.
TEST_F(WithCoarseTimes, ASameSizeRewriteDuringTheReadIsCaughtByTheEdgesReadAgain) {
    constexpr std::size_t kSize = 3u << 20;
    const std::string original(kSize, 'a');
    const fs::path source = folder_ / "source.bin";
    const RefusedCalls kFat{.coarse_times = true};
    for (const bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "rewritten" : "left alone");
        write_file(source, original);
        Refusals refusals(kFat);
        auto input = InputFile::open(source);
        ASSERT_TRUE(input.ok()) << input.failure().text;
        std::vector<std::uint8_t> chunk(1u << 20);
        ASSERT_TRUE(input.value().read(chunk).ok());
        if (rewritten) write_file(source, std::string(kSize, 'b'));
        Result<std::size_t> got = std::size_t{0};
        do {
            got = input.value().read(chunk);
        } while (got.ok() && got.value() > 0);
        if (rewritten) {
            ASSERT_FALSE(got.ok());
            EXPECT_NE(got.failure().text.find("changed while being read"), std::string::npos);
        } else {
            EXPECT_TRUE(got.ok()) << got.failure().text;
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
