// The real program killed at random moments while it encrypts and decrypts a 64 MiB file,
// with nameless temporaries and with the named ones a file system without them gets: what
// carries a final name is always whole, a leftover temporary is readable by its owner only,
// and the next run in the folder removes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands/arguments.h"
#include "core/file_operations.h"
#include "core/files/temporary_files.h"
#include "tests/cli/cli_runner.h"

extern char** environ;

namespace cloakwing::cli::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileBytes = std::size_t{64} << 20;
constexpr int kKillsEach = 20;

enum class Temporaries { nameless, named };

struct KillCase {
    const char* name;
    Command direction;
    Temporaries temporaries;
};

std::string make_plaintext() {
    std::string bytes(kFileBytes, '\0');
    std::uint64_t state = 0x9e3779b97f4a7c15;
    for (char& byte : bytes) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// The program started on `input` into `folder`, not waited for.
class Started {
  public:
    Started(const fs::path& dir, const KillCase& c, const fs::path& input, const fs::path& folder) {
        const std::string program = cli_path();
        const std::vector<std::string> args = {
            program,
            c.direction == Command::encrypt ? "encrypt" : "decrypt",
            "--password-stdin",
            "--output-dir",
            folder.string(),
            input.string()};
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
        if (c.temporaries == Temporaries::named) {
            environment.push_back(std::string("LD_PRELOAD=") + CLOAKWING_REFUSE_NAMELESS_FILES);
        }
        std::vector<char*> argv, envp;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        int password[2];
        if (::pipe(password) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            ::dup2(password[0], STDIN_FILENO);
            ::close(password[0]);
            ::close(password[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(password[0]);
        const std::string line = std::string(kPassword) + "\n";
        const bool sent =
            ::write(password[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(password[1]);
        if (!sent) throw std::runtime_error("cannot give the password");
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started() {
        if (pid_ > 0) kill();
    }

    // Kills the program, if it still runs, and returns its wait status.
    int kill() {
        ::kill(pid_, SIGKILL);
        return wait();
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
};

// In memory where there is a tmpfs: each whole run flushes some 150 MiB at commit, and the
// kills are about names, not about the disk. Named temporaries stay on the disk, where the
// flush before the rename is long enough for kills to land in it.
fs::path scratch_parent(Temporaries temporaries = Temporaries::nameless) {
    std::error_code error;
    if (temporaries == Temporaries::nameless && fs::is_directory("/dev/shm", error)) {
        return "/dev/shm";
    }
    return fs::temp_directory_path();
}

// The plaintext and its ".enc", made once for all the cases.
struct Inputs {
    ScratchFolder dir{scratch_parent()};
    std::string plaintext = make_plaintext();
    fs::path plain = dir.path() / "plain.bin";
    fs::path sealed = dir.path() / "plain.bin.enc";
};

class CliKill : public ::testing::TestWithParam<KillCase> {
  protected:
    static void SetUpTestSuite() {
        if (::geteuid() != 0) return;
        // A run may be gone before it reads its password.
        ::signal(SIGPIPE, SIG_IGN);
        inputs_ = new Inputs;
        write_file(inputs_->plain, inputs_->plaintext);
        Started sealing(inputs_->dir.path(), {"seal", Command::encrypt, Temporaries::nameless},
                        inputs_->plain, inputs_->dir.path());
        const int status = sealing.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    static void TearDownTestSuite() {
        delete inputs_;
        inputs_ = nullptr;
    }
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "kills many 64 MiB runs: root (CI) only";
        ASSERT_TRUE(fs::exists(inputs_->sealed));
    }

    // Checks what a run left in `folder`: final names only for whole files, at most the one
    // temporary the last run may have left, and that one readable by its owner only.
    void check_left(const fs::path& folder) {
        if (!fs::exists(folder)) return;
        int temporaries = 0;
        int marks = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const bool temporary = is_our_temporary_name(name);
            if (temporary || is_our_mark_name(name)) {
                ++(temporary ? temporaries : marks);
                EXPECT_EQ(GetParam().temporaries, Temporaries::named) << name;
                EXPECT_EQ(fs::status(entry).permissions() &
                              (fs::perms::group_all | fs::perms::others_all),
                          fs::perms::none)
                    << name;
                continue;
            }
            EXPECT_EQ(name,
                      GetParam().direction == Command::encrypt ? "plain.bin.enc" : "plain.bin");
            EXPECT_TRUE(is_whole(entry.path())) << name << " is not whole";
            fs::remove(entry.path());
        }
        EXPECT_LE(temporaries, 1) << "the run before did not remove what the one before it left";
        EXPECT_LE(marks, 1) << "the run before did not remove what the one before it left";
        temporaries_seen_ += temporaries;
    }

    bool is_whole(const fs::path& file) {
        const std::string& whole = inputs_->plaintext;
        if (GetParam().direction == Command::decrypt) return read_file(file) == whole;
        if (fs::file_size(file) != fs::file_size(inputs_->sealed)) return false;
        const fs::path check = work_.path() / "check";
        fs::create_directories(check);
        const FileOutcome opened = decrypt_file(file, kPassword, check, WhenFolderRefuses::fail);
        const bool good = opened.succeeded() && read_file(opened.written) == whole;
        fs::remove_all(check);
        return good;
    }

    static Inputs* inputs_;
    int temporaries_seen_ = 0;
    ScratchFolder work_{scratch_parent(GetParam().temporaries)};
};

Inputs* CliKill::inputs_ = nullptr;

TEST_P(CliKill, LeavesNothingLastingAtAnyMoment) {
    const KillCase& c = GetParam();
    const fs::path input = c.direction == Command::encrypt ? inputs_->plain : inputs_->sealed;
    const fs::path folder = work_.path() / "out";

    // How long a whole run takes here, so the kills spread over all of it.
    const auto started = Clock::now();
    {
        Started whole(work_.path(), c, input, folder);
        const int status = whole.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto duration =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    check_left(folder);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", a whole run takes " +
                 std::to_string(duration.count()) + " us");
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> moment(0, duration.count());
    for (int kill = 0; kill < kKillsEach; ++kill) {
        const auto after = std::chrono::microseconds(moment(random));
        SCOPED_TRACE("killed after " + std::to_string(after.count()) + " us");
        Started run(work_.path(), c, input, folder);
        std::this_thread::sleep_for(after);
        run.kill();
        check_left(folder);
        ASSERT_TRUE(fs::exists(input));
    }

    // Most kills land while the output is written; with named temporaries, some must show.
    if (c.temporaries == Temporaries::named) {
        EXPECT_GT(temporaries_seen_, 0);
    }

    Started last(work_.path(), c, input, folder);
    const int status = last.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(is_our_temporary_name(name) || is_our_mark_name(name))
            << "a finished run left " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliKill,
    ::testing::Values(KillCase{"encrypt", Command::encrypt, Temporaries::nameless},
                      KillCase{"decrypt", Command::decrypt, Temporaries::nameless},
                      KillCase{"encrypt_named_temporaries", Command::encrypt, Temporaries::named},
                      KillCase{"decrypt_named_temporaries", Command::decrypt, Temporaries::named}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cloakwing::cli::testing
