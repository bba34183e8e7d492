// What the program leaves on disk when things go wrong around it: permissions kept, nothing
// readable after it is killed, a file-size limit, names at the file system's limit, and two
// runs sharing a new output folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/files/file_names.h"
#include "core/files/temporary_files.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/scoped_umask.h"

namespace cloakwing::cli::testing {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

using CliFileSafety = CliTest;

// Bytes that do not compress or repeat, so nothing can shortcut them.
std::string noise(std::size_t count) {
    std::string bytes(count, '\0');
    // A fixed start value makes every run produce the same bytes, so a failure can be repeated.
    // The multiplication and addition wrap at 64 bits, which unsigned arithmetic defines.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (char& byte : bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // The top byte is taken because the low bits of such a generator repeat quickly: with an
        // odd factor and an odd increment the lowest bit just alternates.
        byte = static_cast<char>(state >> 56);
    }
    return bytes;
}

// The permission bits without the file type. A path that cannot be read by stat gives 0, so a
// missing file also fails a comparison with a nonzero mode.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(CliFileSafety, OutputsKeepTheirInputsReadAndWriteBitsBothWays) {
    // A mask of 022 takes away only the write bits of group and others, which no expected mode
    // below contains. A program creating files with plain 0666 would get 0644 here, so the 0600
    // and 0640 rows would expose it.
    const testing_support::ScopedUmask usual(022);
    const struct {
        const char* name;
        mode_t mode;
        // The mode expected on both the ".enc" file and the decrypted one: read and write bits
        // only, so 0755 & 0666 gives 0644.
        mode_t kept;
    } kFiles[] = {
        {"secret.txt", 0600, 0600},
        {"shared.txt", 0644, 0644},
        {"team.txt", 0640, 0640},
        {"script.sh", 0755, 0644},  // the executable bit is not the data's to carry
    };
    // All four files go into one run each way, so the program has to carry each file's own mode
    // and cannot use one mode for the whole run.
    std::vector<std::string> encrypt = {"encrypt", "--password-stdin"};
    std::vector<std::string> decrypt = {"decrypt", "--password-stdin"};
    for (const auto& file : kFiles) {
        write_file(dir() / file.name, "contents");
        // Set explicitly, since a mode given at creation is cut down by the umask while chmod is
        // not.
        ASSERT_EQ(::chmod((dir() / file.name).c_str(), file.mode), 0);
        encrypt.push_back(file.name);
        decrypt.push_back(std::string("EncryptedFiles/") + file.name + ".enc");
    }
    const CliRun sealed = run(encrypt);
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const CliRun opened = run(decrypt);
    ASSERT_EQ(opened.exit_code, 0) << opened.err;

    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.name);
        const fs::path encrypted = dir() / "EncryptedFiles" / (std::string(file.name) + ".enc");
        EXPECT_EQ(mode_of(encrypted), file.kept) << std::oct << mode_of(encrypted);
        const fs::path decrypted = dir() / "DecryptedFiles" / file.name;
        EXPECT_EQ(mode_of(decrypted), file.kept) << std::oct << mode_of(decrypted);
    }
}

// A source from a FAT or exFAT stick shows as 0777: neither the .enc made from it nor the
// plaintext made from such a .enc may be wider than the user's umask allows, nor writable by
// anyone but its owner.
TEST_F(CliFileSafety, OutputsAreNeverWiderThanTheUmaskNorWritableByGroupOrOthers) {
    const struct {
        mode_t umask;
        mode_t source;  // of the plain file, and then given to its .enc
        mode_t output;  // of both outputs
        const char* why;
    } kCases[] = {
        {022, 0777, 0644, "a FAT stick's bits under the usual mask"},
        {077, 0777, 0600, "a private mask keeps everything to the owner"},
        {077, 0644, 0600, "an ordinary file under a private mask"},
        {027, 0666, 0640, "others lose what the mask takes"},
        {000, 0666, 0644, "no mask still gives nobody else the right to write"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const testing_support::ScopedUmask mask(c.umask);
        const ScratchFolder work;
        write_file(work.path() / "notes.txt", "contents");
        ASSERT_EQ(::chmod((work.path() / "notes.txt").c_str(), c.source), 0);
        const CliRun sealed =
            run_cli(work.path(), {"encrypt", "--password-stdin", "notes.txt"}, kPasswordLine);
        ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
        const fs::path encrypted = work.path() / "EncryptedFiles" / "notes.txt.enc";
        EXPECT_EQ(mode_of(encrypted), c.output) << std::oct << mode_of(encrypted);

        ASSERT_EQ(::chmod(encrypted.c_str(), c.source), 0);
        const CliRun opened = run_cli(
            work.path(), {"decrypt", "--password-stdin", encrypted.string()}, kPasswordLine);
        ASSERT_EQ(opened.exit_code, 0) << opened.err;
        const fs::path decrypted = work.path() / "DecryptedFiles" / "notes.txt";
        EXPECT_EQ(mode_of(decrypted), c.output) << std::oct << mode_of(decrypted);
    }
}

// Under an ACL the mode's group bits are the ACL's mask, which only says what named users may
// at most have; the owning group's own entry here gives it nothing, and neither may an output.
TEST_F(CliFileSafety, AnAclsMaskIsNotWidenedIntoGroupBits) {
    const testing_support::ScopedUmask usual(022);
    write_file(dir() / "notes.txt", "contents");
    ASSERT_EQ(::chmod((dir() / "notes.txt").c_str(), 0600), 0);
    const CliRun acl = run_program(
        dir(), {"/usr/bin/env", "setfacl", "-m", "u:nobody:r--,g::---,m::r--", "notes.txt"});
    if (acl.exit_code == 127) GTEST_SKIP() << "setfacl is not installed (Debian package acl)";
    if (acl.exit_code != 0) GTEST_SKIP() << "this file system keeps no ACLs: " << acl.err;
    ASSERT_EQ(mode_of(dir() / "notes.txt"), 0640u) << "the mask shows as the group bits";

    const CliRun sealed = run({"encrypt", "--password-stdin", "notes.txt"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const fs::path encrypted = dir() / "EncryptedFiles" / "notes.txt.enc";
    EXPECT_EQ(mode_of(encrypted), 0600u) << std::oct << mode_of(encrypted);

    // And a .enc under such an ACL decrypts to no wider a file.
    ASSERT_EQ(::chmod(encrypted.c_str(), 0600), 0);
    ASSERT_EQ(run_program(dir(), {"/usr/bin/env", "setfacl", "-m", "u:nobody:r--,g::---,m::r--",
                                  encrypted.string()})
                  .exit_code,
              0);
    const CliRun opened = run({"decrypt", "--password-stdin", encrypted.string()});
    ASSERT_EQ(opened.exit_code, 0) << opened.err;
    const fs::path decrypted = dir() / "DecryptedFiles" / "notes.txt";
    EXPECT_EQ(mode_of(decrypted), 0600u) << std::oct << mode_of(decrypted);
}

// cloakwing-cli started in `dir`, left to run until it ends or is killed.
class StartedCli {
  public:
    StartedCli(const fs::path& dir, const std::vector<std::string>& args) {
        int in[2];
        if (::pipe(in) != 0) return;
        const std::string program = cli_path();
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            ::dup2(in[0], STDIN_FILENO);
            ::close(in[0]);
            ::close(in[1]);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        (void)::write(in[1], kPasswordLine.data(), kPasswordLine.size());
        ::close(in[1]);
    }
    ~StartedCli() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        wait();
    }
    pid_t pid() const { return pid_; }
    bool ended() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) == 0) return pid_ <= 0;
        pid_ = -1;
        return true;
    }
    int wait() {
        int status = 0;
        if (pid_ > 0) {
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        return status;
    }

  private:
    pid_t pid_ = -1;
};

// The mode means something only when `seen` is set. `cannot_look` separates a refused look from a
// look that found nothing, so the caller can skip instead of polling until its deadline.
struct OpenOutput {
    bool seen = false;
    bool cannot_look = false;
    mode_t mode = 0;
};

// A file `pid` has open in `folder` with something written to it, named or not.
OpenOutput open_output_of(pid_t pid, const fs::path& folder) {
    OpenOutput found;
    std::error_code error;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : fs::directory_iterator(fds, error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (error || target.parent_path() != folder) continue;
        struct stat info {};
        // stat on the /proc entry reaches the open file itself, even one without a name. Requiring
        // a size above zero passes over an output that was created but not yet written to.
        if (::stat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            found.seen = true;
            found.mode = info.st_mode & 07777;
        }
    }
    // When the listing itself is denied the loop never runs, and the error from opening it is
    // still here.
    found.cannot_look = error == std::errc::permission_denied;
    return found;
}

// Tries O_TMPFILE for real, because support depends on the file system. The answer decides what a
// killed run may leave behind.
bool can_make_nameless_files_in(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

TEST_F(CliFileSafety, ADecryptionKilledHalfwayLeavesNothingReadable) {
    const testing_support::ScopedUmask usual(022);
    write_file(dir() / "big.bin", noise(64 * kMiB));
    ASSERT_EQ(::chmod((dir() / "big.bin").c_str(), 0600), 0);
    const CliRun sealed = run({"encrypt", "--password-stdin", "big.bin"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const auto before = listing(dir());
    fs::create_directory(dir() / "DecryptedFiles");

    StartedCli decrypting(dir(), {"decrypt", "--password-stdin", "EncryptedFiles/big.bin.enc"});
    OpenOutput output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!output.seen && !decrypting.ended() && std::chrono::steady_clock::now() < deadline) {
        output = open_output_of(decrypting.pid(), dir() / "DecryptedFiles");
        if (output.cannot_look) GTEST_SKIP() << "cannot look into the program's open files";
    }
    ASSERT_TRUE(output.seen) << "the decryption ended before it was seen writing";
    ::kill(decrypting.pid(), SIGKILL);
    decrypting.wait();

    // While the plaintext streamed in, only its owner could read it.
    EXPECT_EQ(output.mode & 077, 0u) << std::oct << output.mode;
    auto after = before;
    after.insert("DecryptedFiles/");
    if (can_make_nameless_files_in(dir())) {
        EXPECT_EQ(listing(dir()), after);
        return;
    }
    // Elsewhere a hidden temporary stays, owner-only, until the next output into its folder.
    for (const auto& entry : fs::directory_iterator(dir() / "DecryptedFiles")) {
        EXPECT_TRUE(entry.path().filename().string().starts_with(".cloakwing-")) << entry.path();
        EXPECT_EQ(mode_of(entry.path()) & 077, 0u) << entry.path();
    }
    write_file(dir() / "small.txt", "small");
    const CliRun next =
        run({"encrypt", "--password-stdin", "--output-dir", "DecryptedFiles", "small.txt"});
    ASSERT_EQ(next.exit_code, 0) << next.err;
    after.insert({"DecryptedFiles/small.txt.enc", "small.txt"});
    EXPECT_EQ(listing(dir()), after);
}

bool driving_windows_program() { return std::getenv("CLOAKWING_WINDOWS_CLI") != nullptr; }

// Whether Wine records `path` as hidden: it keeps a Windows file's attributes, as a number
// in hexadecimal, in this extended attribute.
bool hidden_under_wine(const fs::path& path) {
    char value[32] = {};
    const ssize_t got = ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    constexpr unsigned long kHidden = 0x2;  // FILE_ATTRIBUTE_HIDDEN
    return got > 0 && (std::strtoul(value, nullptr, 16) & kHidden) != 0;
}

// The Windows program killed as Windows kills it: at once, with no chance to clean up. Its
// temporary stays, hidden and owner-only, and the next run into the folder removes it and its
// mark, and nothing else named like them.
TEST_F(CliFileSafety, AKilledWindowsDecryptionLeavesItsTemporaryHiddenForTheNextRun) {
    if (!driving_windows_program()) {
        GTEST_SKIP() << "the Windows program only; the case above is Linux's";
    }
    write_file(dir() / "big.bin", noise(64 * kMiB));
    const CliRun sealed = run({"encrypt", "--password-stdin", "big.bin"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const fs::path out = dir() / "DecryptedFiles";
    fs::create_directory(out);
    const std::string lookalike = ".cloakwing-0123456789ab.part";  // no mark of ours beside it
    write_file(out / lookalike, "someone else's");
    const auto before = listing(dir());

    StartedCli decrypting(dir(), {"decrypt", "--password-stdin", "EncryptedFiles/big.bin.enc"});
    fs::path temporary;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (temporary.empty() && !decrypting.ended() &&
           std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(out, error)) {
            const std::string name = entry.path().filename().string();
            if (name != lookalike && name.ends_with(".part") &&
                fs::file_size(entry.path(), error) > 0) {
                temporary = entry.path();
            }
        }
    }
    ASSERT_FALSE(temporary.empty()) << "the decryption ended before it was seen writing";
    // The program runs in the group of the wrapper that started Wine: all of it goes.
    ::kill(-decrypting.pid(), SIGKILL);
    decrypting.wait();

    auto mark = temporary;
    mark.replace_extension(".lock");
    ASSERT_TRUE(fs::exists(temporary));
    EXPECT_TRUE(fs::exists(mark));
    EXPECT_TRUE(hidden_under_wine(temporary));
    EXPECT_TRUE(hidden_under_wine(mark));
    EXPECT_FALSE(hidden_under_wine(out / lookalike));

    write_file(dir() / "small.txt", "small");
    const CliRun next =
        run({"encrypt", "--password-stdin", "--output-dir", "DecryptedFiles", "small.txt"});
    ASSERT_EQ(next.exit_code, 0) << next.err;
    auto after = before;
    after.insert({"DecryptedFiles/small.txt.enc", "small.txt"});
    EXPECT_EQ(listing(dir()), after);
    EXPECT_EQ(read_file(out / lookalike), "someone else's");
}

// Lowers the largest file the programs started from here may write.
class FileSizeLimit {
  public:
    // Limits pass to child processes through fork and exec. Only the soft limit is lowered: the
    // hard one stays, so the destructor can raise the soft limit again without privileges. The
    // test process is under the limit too while this object lives, so keep its scope down to the
    // run.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    // A copy would put the saved limit back a second time, possibly while another limit is meant
    // to hold.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
};

// Writing past the limit raises SIGXFSZ, which kills a process by default. If the signal is
// ignored or handled, the write fails with EFBIG, "File too large", and that is the outcome
// demanded here.
TEST_F(CliFileSafety, AFileSizeLimitIsAFailureNotACrash) {
    write_file(dir() / "big.bin", noise(kMiB));
    const auto before = listing(dir());
    CliRun sealed;
    {
        // 64 KiB against an input of 1 MiB, so the output cannot fit. The inner block lifts the
        // limit before the checks run.
        const FileSizeLimit limit(64 * 1024);
        sealed = run({"encrypt", "--password-stdin", "big.bin"});
    }
    EXPECT_EQ(sealed.signal, 0);
    EXPECT_EQ(sealed.exit_code, 1);
    EXPECT_EQ(sealed.out, "");
    EXPECT_TRUE(sealed.err.starts_with("Encryption error: ")) << sealed.err;
    EXPECT_NE(sealed.err.find("File too large"), std::string::npos) << sealed.err;
    EXPECT_EQ(listing(dir()), before);
}

constexpr const char* kUnshare = "/usr/bin/unshare";

// Runs `command` in a mount namespace of its own in which `folder` is a tmpfs of one
// megabyte; the mount ends with the process, so nothing outside ever sees it.
CliRun run_with_small_disk(const fs::path& dir, const std::string& folder,
                           const std::vector<std::string>& command, std::string_view input = {}) {
    // The first argument after the script becomes $0 and the rest "$@": for "small" and {"true"}
    // the shell mounts on small and then runs true. The && keeps the command from running on the
    // ordinary disk when the mount fails, and exec hands its exit status straight back.
    std::vector<std::string> wrapped = {
        kUnshare, "--mount", "sh", "-c", "mount -t tmpfs -o size=1m tmpfs \"$0\" && exec \"$@\"",
        folder};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return run_program(dir, wrapped, input);
}

TEST_F(CliFileSafety, AFullDiskAndAWrongPasswordAreToldApart) {
    fs::create_directory(dir() / "small");
    // Having unshare is not enough, as mounting needs privileges; so a harmless command is tried
    // through the whole wrapper first.
    if (::access(kUnshare, X_OK) != 0 ||
        run_with_small_disk(dir(), "small", {"true"}).exit_code != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs in a mount namespace of our own";
    }
    // Twice the size of the one-megabyte tmpfs, so the decrypted data cannot fit whatever the
    // password.
    write_file(dir() / "big.bin", noise(2 * kMiB));
    const CliRun sealed = run({"encrypt", "--password-stdin", "big.bin"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const auto before = listing(dir());

    const auto decrypt = [&](std::string_view password_line) {
        return run_with_small_disk(dir(), "small",
                                   {cli_path(), "decrypt", "--password-stdin", "--output-dir",
                                    "small", "EncryptedFiles/big.bin.enc"},
                                   password_line);
    };
    // The right password: the disk is to blame, and the system says so.
    const CliRun full = decrypt(kPasswordLine);
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.out, "");
    EXPECT_EQ(full.err, "Decryption error: EncryptedFiles/big.bin.enc: cannot write to " +
                            at("small") + ": No space left on device\n");
    // A wrong password fills the disk with garbage just as well, but the HMAC tells.
    const CliRun wrong = decrypt("Wrong#123\n");
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err,
              "Decryption error: EncryptedFiles/big.bin.enc: wrong password or corrupted file\n");
    EXPECT_EQ(listing(dir()), before);
}

TEST_F(CliFileSafety, FilesMerelyNamedLikeOurTemporariesAreNeverRemoved) {
    // Both names have the form of a temporary: the prefix, twelve hex digits and ".part". The
    // first lies in the output folder from the start; the second arrives there as the result of a
    // decryption.
    const std::string kInput = ".cloakwing-0123456789ab.part";
    const std::string kOutput = ".cloakwing-00112233aabb.part";
    fs::create_directory(dir() / "out");
    write_file(dir() / "out" / kInput, "an input in the output folder");
    write_file(dir() / kOutput, "a file that decrypts to such a name");

    const CliRun sealed =
        run({"encrypt", "--password-stdin", "--output-dir", "out", "out/" + kInput, kOutput});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const CliRun opened =
        run({"decrypt", "--password-stdin", "--output-dir", "out", "out/" + kOutput + ".enc"});
    ASSERT_EQ(opened.exit_code, 0) << opened.err;
    // Another run into the folder sweeps it, and must leave both alone.
    const CliRun later = run({"encrypt", "--password-stdin", "--output-dir", "out", kOutput});
    ASSERT_EQ(later.exit_code, 0) << later.err;

    EXPECT_EQ(read_file(dir() / "out" / kInput), "an input in the output folder");
    EXPECT_EQ(read_file(dir() / "out" / kOutput), "a file that decrypts to such a name");
}

// Keeps rewriting one byte of `path` with the value it has, so that size and contents stay
// and only the file's times tell; with `times_put_back` it also sets the modification time
// back each time, so that only the change time tells.
class Rewriter {
  public:
    // The thread takes the path and the flag by value, since the constructor's arguments are gone
    // while it still runs.
    Rewriter(const fs::path& path, bool times_put_back)
        : thread_([this, path, times_put_back] {
              const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
              struct stat original {};
              if (fd < 0 || ::fstat(fd, &original) != 0) return;
              const timespec times[2] = {original.st_atim, original.st_mtim};
              char byte = 0;
              const off_t middle = original.st_size / 2;
              // Also ends when no byte can be read, as with an empty file.
              while (!stop_ && ::pread(fd, &byte, 1, middle) == 1) {
                  (void)::pwrite(fd, &byte, 1, middle);
                  // Sets access and modification time only. The system moves the change time
                  // forward by itself, and this call cannot set it back.
                  if (times_put_back) ::futimens(fd, times);
              }
              ::close(fd);
          }) {}
    // The flag must be set before the join, or the loop would not end. Destroying a thread that
    // was not joined would terminate the process.
    ~Rewriter() {
        stop_ = true;
        thread_.join();
    }

  private:
    // Declared before thread_ because members are initialised in this order: the thread reads the
    // flag as soon as it starts.
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST_F(CliFileSafety, ASourceChangedWhileItIsReadFailsAndLeavesNothing) {
    write_file(dir() / "big.bin", noise(32 * kMiB));
    // Serves both rounds, since the rewriting changes neither names nor contents.
    const auto before = listing(dir());
    for (const bool times_put_back : {false, true}) {
        SCOPED_TRACE(times_put_back ? "modification time put back" : "rewritten in place");
        CliRun sealed;
        {
            // Lives only for the run, so the file is quiet again before the checks.
            const Rewriter rewriter(dir() / "big.bin", times_put_back);
            sealed = run({"encrypt", "--password-stdin", "big.bin"});
        }
        EXPECT_EQ(sealed.exit_code, 1);
        EXPECT_EQ(sealed.out, "");
        EXPECT_EQ(sealed.err, "Encryption error: big.bin: big.bin changed while being read\n");
        EXPECT_EQ(listing(dir()), before);
    }
}

TEST_F(CliFileSafety, KernelFilesWithoutAFixedSizeAreRefusedAsSuch) {
    for (const std::string file : {"/proc/version", "/sys/devices/system/cpu/online"}) {
        SCOPED_TRACE(file);
        if (::access(file.c_str(), R_OK) != 0) continue;
        const CliRun sealed = run({"encrypt", "--password-stdin", file});
        EXPECT_EQ(sealed.exit_code, 1);
        EXPECT_EQ(sealed.out, "");
        EXPECT_EQ(sealed.err, "Encryption error: " + file + ": " + file +
                                  " is not a regular file with a fixed size\n");
        EXPECT_EQ(listing(dir()), std::set<std::string>{});
    }
}

TEST_F(CliFileSafety, NamesAtTheLimitGetAShortenedNumberedNameOrAClearRefusal) {
    const std::string longest_plain(251, 'n');  // its ".enc" name is 255 bytes, the limit
    // Valid as an input name at 252 bytes, but with ".enc" it comes to 256, one over the limit.
    const std::string too_long(252, 'x');
    write_file(dir() / longest_plain, "one");
    write_file(dir() / too_long, "two");

    // Giving the same file twice makes the second output collide with the first, which forces a
    // numbered name.
    const CliRun first = run({"encrypt", "--password-stdin", longest_plain, longest_plain});
    EXPECT_EQ(first.exit_code, 0) << first.err;
    // " (2)" and ".enc" take 8 bytes, leaving 247 of the 255 for the name, so four letters are
    // dropped.
    const std::string numbered = std::string(247, 'n') + " (2).enc";
    EXPECT_EQ(
        lines_of(first.out),
        (std::vector<std::string>{(dir() / "EncryptedFiles" / (longest_plain + ".enc")).string(),
                                  (dir() / "EncryptedFiles" / numbered).string()}));

    const auto before = listing(dir());
    const CliRun refused = run({"encrypt", "--password-stdin", too_long});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("file name too long for " + (dir() / "EncryptedFiles").string() +
                               ": " + too_long + ".enc"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(listing(dir()), before);
}

TEST_F(CliFileSafety, RunsSharingANewOutputFolderDoNotRemoveItFromUnderEachOther) {
    // One run keeps failing (a wrong password: a key derivation, then nothing written), and
    // so removes the folder it made each time. The other starts while such a run has made the
    // folder, finds it there, and must still write all its files into it.
    write_file(dir() / "hello.txt.enc", kSealedHello);
    const std::vector<std::string> files = {"a.txt", "b.txt"};
    for (const std::string& file : files) write_file(dir() / file, file);

    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = "shared/new" + std::to_string(round);
        std::atomic<bool> writer_done = false;
        std::vector<CliRun> failed_runs;
        std::thread failing([&] {
            while (!writer_done) {
                failed_runs.push_back(run_cli(
                    dir(), {"decrypt", "--password-stdin", "--output-dir", folder, "hello.txt.enc"},
                    "Wrong#123\n"));
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(dir() / folder) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::vector<std::string> args = {"encrypt", "--password-stdin", "--output-dir", folder};
        args.insert(args.end(), files.begin(), files.end());
        const CliRun writer = run(args);
        writer_done = true;
        failing.join();

        EXPECT_EQ(writer.exit_code, 0) << writer.err;
        EXPECT_EQ(writer.err, "");
        for (const std::string& file : files) {
            EXPECT_TRUE(fs::exists(dir() / folder / (file + ".enc"))) << file;
        }
        for (const CliRun& failed : failed_runs) {
            EXPECT_EQ(failed.exit_code, 1);
            EXPECT_TRUE(failed.err.starts_with("Decryption error: ")) << failed.err;
        }
    }
}

// The Linux program with `libraries` preloaded, run on `args` in `dir`; nothing where the
// program driven is another build (Windows under Wine) or a sanitizer's runtime must come first.
#if defined(CLOAKWING_REFUSE_FOLDER_FLUSH)
constexpr bool kCanPreload = true;
#else
constexpr bool kCanPreload = false;
#endif

// Unused where nothing can be preloaded: the cases that call it are compiled out there.
[[maybe_unused]] CliRun run_preloaded(const fs::path& dir, const std::string& libraries,
                                      const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/env", "LD_PRELOAD=" + libraries, cli_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(dir, argv, kPasswordLine);
}

bool drives_another_build() {
    const char* other = std::getenv("CLOAKWING_CLI");
    return other != nullptr && *other != '\0';
}

// A lock mark that will not go after the file took its name (FAT's unlink failing with EIO)
// takes nothing from the file: the path is printed and the exit status is 0, and a warning on
// standard error names the mark and says who removes it; the next run in that folder does.
TEST_F(CliFileSafety, AMarkLeftAfterTheCommitIsNamedAndTheNextRunRemovesIt) {
    if (!kCanPreload || drives_another_build()) {
        GTEST_SKIP() << "needs the Linux build without sanitizers to preload a failing unlink";
    }
#if defined(CLOAKWING_REFUSE_MARK_REMOVAL)
    const std::string marks_stay =
        std::string(CLOAKWING_REFUSE_NAMELESS_FILES) + ":" + CLOAKWING_REFUSE_MARK_REMOVAL;
    const ScratchFolder work;
    write_file(work.path() / "notes.txt", "the only copy");
    const auto mark_in = [](const fs::path& folder) {
        for (const std::string& name : listing(folder)) {
            if (is_our_mark_name(name)) return folder / name;
        }
        return fs::path();
    };
    const auto warning_for = [](const std::string& file, const fs::path& mark) {
        return "Warning: " + file + ": its lock mark " + mark.string() +
               " could not be removed (Input/output error); it holds nothing of the file, and "
               "the next file written to " +
               mark.parent_path().string() + " removes it\n";
    };

    const CliRun sealed =
        run_preloaded(work.path(), marks_stay,
                      {"encrypt", "--password-stdin", "--output-dir", "sealed", "notes.txt"});
    const fs::path sealed_folder = fs::canonical(work.path() / "sealed");
    const fs::path encrypted = sealed_folder / "notes.txt.enc";
    EXPECT_EQ(sealed.exit_code, 0) << sealed.err;
    EXPECT_EQ(sealed.out, encrypted.string() + "\n");
    const fs::path sealed_mark = mark_in(sealed_folder);
    ASSERT_FALSE(sealed_mark.empty()) << "no mark stayed: the seam did not act";
    EXPECT_EQ(sealed.err, warning_for("notes.txt", sealed_mark));

    const CliRun opened = run_preloaded(
        work.path(), marks_stay,
        {"decrypt", "--password-stdin", "--output-dir", "opened", encrypted.string()});
    const fs::path opened_folder = fs::canonical(work.path() / "opened");
    EXPECT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_EQ(opened.out, (opened_folder / "notes.txt").string() + "\n");
    EXPECT_EQ(read_file(opened_folder / "notes.txt"), "the only copy");
    const fs::path opened_mark = mark_in(opened_folder);
    ASSERT_FALSE(opened_mark.empty());
    EXPECT_EQ(opened.err, warning_for(encrypted.string(), opened_mark));

    write_file(work.path() / "later.txt", "later");
    const CliRun later =
        run_preloaded(work.path(), CLOAKWING_REFUSE_NAMELESS_FILES,
                      {"encrypt", "--password-stdin", "--output-dir", "sealed", "later.txt"});
    EXPECT_EQ(later.exit_code, 0) << later.err;
    EXPECT_EQ(later.err, "");
    EXPECT_EQ(listing(sealed_folder), (std::set<std::string>{"later.txt.enc", "notes.txt.enc"}));
#endif
}

// After a failed folder flush the new name may be lost: no path, a non-zero exit, and a line
// that says so. The file stays under its name, whole, for the user to judge (see README).
TEST_F(CliFileSafety, AFolderThatCannotBeFlushedIsAFailureThatSaysTheFileMayNotBeOnDisk) {
    if (!kCanPreload || drives_another_build()) {
        GTEST_SKIP() << "needs the Linux build without sanitizers to preload a failing flush";
    }
#if defined(CLOAKWING_REFUSE_FOLDER_FLUSH)
    const struct {
        const char* name;
        std::string libraries;
    } kTemporaries[] = {
        {"nameless", CLOAKWING_REFUSE_FOLDER_FLUSH},
        {"named",
         std::string(CLOAKWING_REFUSE_FOLDER_FLUSH) + ":" + CLOAKWING_REFUSE_NAMELESS_FILES},
    };
    for (const auto& temporaries : kTemporaries) {
        SCOPED_TRACE(temporaries.name);
        const ScratchFolder work;
        write_file(work.path() / "notes.txt", "the only copy");
        const CliRun sealed =
            run_preloaded(work.path(), temporaries.libraries,
                          {"encrypt", "--password-stdin", "--output-dir", "sealed", "notes.txt"});
        EXPECT_EQ(sealed.exit_code, 1) << sealed.err;
        EXPECT_EQ(sealed.out, "");
        const fs::path encrypted = fs::canonical(work.path() / "sealed") / "notes.txt.enc";
        EXPECT_EQ(sealed.err, "Encryption error: notes.txt: wrote " + encrypted.string() +
                                  " but cannot flush its folder: Input/output error; the file "
                                  "may not be on disk\n");
        EXPECT_EQ(listing(work.path() / "sealed"), std::set<std::string>{"notes.txt.enc"});

        const CliRun opened = run_preloaded(
            work.path(), temporaries.libraries,
            {"decrypt", "--password-stdin", "--output-dir", "opened", encrypted.string()});
        EXPECT_EQ(opened.exit_code, 1) << opened.err;
        EXPECT_EQ(opened.out, "");
        EXPECT_NE(opened.err.find("the file may not be on disk"), std::string::npos) << opened.err;
        EXPECT_EQ(read_file(work.path() / "opened" / "notes.txt"), "the only copy");
        EXPECT_EQ(listing(work.path() / "opened"), std::set<std::string>{"notes.txt"});
    }
#endif
}

// Another user's folder, or one that anyone may rename in, is no place for plaintext: the run
// fails naming the folder and why, and writes nothing there. The rule ssh applies to its files:
// owned by the user or root, and writable by others only with the sticky bit (as /tmp).
TEST_F(CliFileSafety, OutputFoldersOthersControlAreRefusedWithTheReason) {
    // No user has this id on a test machine; as root the folder can be given to it anyway.
    constexpr uid_t kNobodysId = 65533;
    const struct {
        const char* name;
        mode_t mode;
        bool another_owner;
        bool another_group;   // a group that is not the user's own
        const char* refusal;  // nullptr: the folder is used
    } kCases[] = {
        {"theirs", 0755, true, false, "belongs to another user (uid 65533)"},
        {"theirs-open", 0777, true, false, "belongs to another user"},
        {"open", 0777, false, false, "others may write to it (mode 0777, without the sticky bit)"},
        {"group", 0775, false, true, "others may write to it (mode 0775"},
        {"sticky", 01777, false, false, nullptr},
        // Group-writable in a group only the user is in: root's group "root", as a test run by
        // root sees it, or a user's private group under Debian's umask 002.
        {"own-group", 0775, false, false, nullptr},
        {"private", 0700, false, false, nullptr},
    };
    write_file(dir() / "notes.txt", "private notes");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir() / c.name;
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        if (c.another_owner && ::chown(folder.c_str(), kNobodysId, kNobodysId) != 0) {
            std::printf("skipped %s: giving a folder to another user needs root\n", c.name);
            continue;
        }
        if (c.refusal == nullptr && (c.mode & S_IWGRP) != 0 && ::geteuid() != 0) {
            std::printf("skipped %s: only root's group is known to have no other member\n", c.name);
            continue;
        }
        if (c.another_group && ::chown(folder.c_str(), ::geteuid(), kNobodysId) != 0) {
            std::printf("skipped %s: giving a folder to another group needs root\n", c.name);
            continue;
        }
        const CliRun run_in =
            run({"encrypt", "--password-stdin", "--output-dir", c.name, "notes.txt"});
        if (c.refusal == nullptr) {
            EXPECT_EQ(run_in.exit_code, 0) << run_in.err;
            EXPECT_EQ(listing(folder), (std::set<std::string>{"notes.txt.enc"}));
            continue;
        }
        EXPECT_NE(run_in.exit_code, 0);
        EXPECT_NE(run_in.err.find("refusing to write in " + (dir() / c.name).string()),
                  std::string::npos)
            << run_in.err;
        EXPECT_NE(run_in.err.find(c.refusal), std::string::npos) << run_in.err;
        EXPECT_TRUE(listing(folder).empty());
    }
    EXPECT_EQ(read_file(dir() / "notes.txt"), "private notes");
}

// The default folder is the program's own choice of name: a link someone left under that name
// is refused. A folder the user names is followed through a link, as named.
TEST_F(CliFileSafety, ALinkAsTheDefaultFolderIsRefusedButANamedOneIsFollowed) {
    write_file(dir() / "notes.txt", "private notes");
    fs::create_directory(dir() / "elsewhere");
    fs::create_directory_symlink("elsewhere", dir() / "EncryptedFiles");
    const CliRun by_default = run({"encrypt", "--password-stdin", "notes.txt"});
    EXPECT_NE(by_default.exit_code, 0);
    EXPECT_NE(by_default.err.find("is a symbolic link"), std::string::npos) << by_default.err;
    EXPECT_TRUE(listing(dir() / "elsewhere").empty());

    const CliRun named =
        run({"encrypt", "--password-stdin", "--output-dir", "EncryptedFiles", "notes.txt"});
    EXPECT_EQ(named.exit_code, 0) << named.err;
    EXPECT_EQ(listing(dir() / "elsewhere"), (std::set<std::string>{"notes.txt.enc"}));
}

// With every numbered name taken, the run says so and names the folder, instead of a bare
// failure to name the file.
TEST_F(CliFileSafety, NumberedNamesRunningOutIsSaidWithTheFolder) {
    constexpr int kMostNumbers = 9999;
    const fs::path out = dir() / "out";
    fs::create_directory(out);
    for (int number = 1; number <= kMostNumbers; ++number) {
        const std::string name = number == 1 ? "s.enc" : numbered_name("s.enc", number);
        write_file(out / name, "");
    }
    write_file(dir() / "s", "plain");
    const CliRun full = run({"encrypt", "--password-stdin", "--output-dir", "out", "s"});
    EXPECT_NE(full.exit_code, 0);
    EXPECT_NE(full.err.find("no free name left in " + out.string() +
                            ": s.enc and every numbered form of it up to (9999) are taken"),
              std::string::npos)
        << full.err;
    EXPECT_EQ(listing(out).size(), static_cast<std::size_t>(kMostNumbers));
}

}  // namespace
}  // namespace cloakwing::cli::testing
