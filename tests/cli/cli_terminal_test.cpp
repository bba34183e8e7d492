// The password asked on a terminal: the program runs on a pseudo-terminal of the test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_runner.h"

namespace cloakwing::cli::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(30);

// Where the program's standard input and output are, besides its terminal.
enum class Streams {
    on_the_terminal,
    redirected,  // standard input from /dev/null, standard output into kPrintedFile
};
constexpr const char* kPrintedFile = "printed.txt";

// The program on a terminal, as a person at the keyboard sees it.
class TerminalSession {
  public:
    TerminalSession(const fs::path& dir, const std::vector<std::string>& args,
                    Streams streams = Streams::on_the_terminal) {
        const std::string program = cli_path();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ < 0) throw std::runtime_error("forkpty failed");
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            if (streams == Streams::redirected) {
                const int in = ::open("/dev/null", O_RDONLY);
                const int out = ::open(kPrintedFile, O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 ||
                    ::dup2(out, STDOUT_FILENO) < 0) {
                    ::_exit(127);
                }
            }
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    ~TerminalSession() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }

    // Reads until `text` shows after everything awaited before; false if it never does.
    bool wait_for(std::string_view text) {
        for (;;) {
            const std::size_t found = screen_.find(text, seen_);
            if (found != std::string::npos) {
                seen_ = found + text.size();
                return true;
            }
            if (!read_some()) return false;
        }
    }

    void type(std::string_view keys) {
        if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            throw std::runtime_error("cannot type on the terminal");
        }
    }

    // Reads to the end and returns the wait status.
    int finish() {
        while (read_some()) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    bool echoes() const {
        termios settings{};
        if (::tcgetattr(master_, &settings) != 0) throw std::runtime_error("tcgetattr failed");
        return (settings.c_lflag & ECHO) != 0;
    }

    const std::string& screen() const { return screen_; }
    pid_t pid() const { return pid_; }

  private:
    bool read_some() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{master_, POLLIN, 0};
            const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            char buffer[1024];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // EIO once the program has closed its side
            screen_.append(buffer, static_cast<std::size_t>(got));
            return true;
        }
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string screen_;
    std::size_t seen_ = 0;
};

class CliTerminalTest : public ::testing::Test {
  protected:
    ScratchFolder work_;
};

TEST_F(CliTerminalTest, EncryptionAsksTwiceWithoutEchoing) {
    write_file(work_.path() / "plain.txt", "hello");
    TerminalSession session(work_.path(), {"encrypt", "plain.txt"});
    ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
    EXPECT_FALSE(session.echoes());
    session.type("Secret#1\n");
    ASSERT_TRUE(session.wait_for("Repeat password: ")) << session.screen();
    session.type("Secret#1\n");
    const int status = session.finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session.screen();
    EXPECT_EQ(session.screen().find("Secret#1"), std::string::npos) << session.screen();
    EXPECT_NE(session.screen().find((work_.path() / "EncryptedFiles/plain.txt.enc").string()),
              std::string::npos)
        << session.screen();
    EXPECT_TRUE(session.echoes());
}

// The password is asked on the terminal itself, whatever standard input and output are: what
// is piped in is not taken for it, and the prompt never lands among the paths a script
// collects from standard output.
TEST_F(CliTerminalTest, ThePromptUsesTheTerminalWhenStandardInputAndOutputAreRedirected) {
    write_file(work_.path() / "plain.txt", "hello");
    TerminalSession session(work_.path(), {"encrypt", "plain.txt"}, Streams::redirected);
    ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
    session.type("Secret#1\n");
    ASSERT_TRUE(session.wait_for("Repeat password: ")) << session.screen();
    session.type("Secret#1\n");
    const int status = session.finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session.screen();
    EXPECT_EQ(read_file(work_.path() / kPrintedFile),
              (work_.path() / "EncryptedFiles/plain.txt.enc").string() + "\n");
}

TEST_F(CliTerminalTest, DecryptionAsksOnce) {
    write_file(work_.path() / "hello.txt.enc", kSealedHello);
    TerminalSession session(work_.path(), {"decrypt", "hello.txt.enc"});
    ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
    session.type(std::string(kSealedHelloPassword) + "\n");
    const int status = session.finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session.screen();
    EXPECT_EQ(session.screen().find("Repeat"), std::string::npos) << session.screen();
    EXPECT_EQ(read_file(work_.path() / "DecryptedFiles/hello.txt"), "hello\n");
}

TEST_F(CliTerminalTest, MismatchedRepetitionIsRefused) {
    write_file(work_.path() / "plain.txt", "hello");
    TerminalSession session(work_.path(), {"encrypt", "plain.txt"});
    ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
    session.type("Secret#1\n");
    ASSERT_TRUE(session.wait_for("Repeat password: ")) << session.screen();
    session.type("Secret#2\n");
    const int status = session.finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << session.screen();
    EXPECT_NE(session.screen().find("Passwords do not match."), std::string::npos);
    EXPECT_EQ(listing(work_.path()), std::set<std::string>{"plain.txt"});
}

TEST_F(CliTerminalTest, CtrlCAtThePromptGivesTheEchoBack) {
    write_file(work_.path() / "plain.txt", "hello");
    TerminalSession session(work_.path(), {"encrypt", "plain.txt"});
    ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
    ASSERT_FALSE(session.echoes());
    session.type("Secr\x03");
    const int status = session.finish();

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << session.screen();
    EXPECT_TRUE(session.echoes());
    EXPECT_EQ(listing(work_.path()), std::set<std::string>{"plain.txt"});
}

// The other signals that end a program at its prompt give the terminal its echo back first,
// then end it as they would have.
TEST_F(CliTerminalTest, OtherSignalsAtThePromptGiveTheEchoBackToo) {
    write_file(work_.path() / "plain.txt", "hello");
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        TerminalSession session(work_.path(), {"encrypt", "plain.txt"});
        ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
        ASSERT_FALSE(session.echoes());
        ::kill(session.pid(), signal);
        const int status = session.finish();

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << session.screen();
        EXPECT_TRUE(session.echoes());
        EXPECT_EQ(listing(work_.path()), std::set<std::string>{"plain.txt"});
    }
}

// Ctrl-Z at the prompt gives the echo back while the program is stopped; once it runs again
// the question is asked anew, and what was typed before is forgotten. (Started here as a
// session of its own, the program is not stopped: the system drops a stop for a process group
// no shell controls, so what follows the stop shows at once.)
TEST_F(CliTerminalTest, CtrlZAtThePromptAsksAgain) {
    write_file(work_.path() / "plain.txt", "hello");
    TerminalSession session(work_.path(), {"encrypt", "plain.txt"});
    ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
    session.type("Sec\x1a");
    ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
    EXPECT_FALSE(session.echoes());
    session.type("Secret#1\n");
    ASSERT_TRUE(session.wait_for("Repeat password: ")) << session.screen();
    session.type("Secret#1\n");
    const int status = session.finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session.screen();
    EXPECT_TRUE(session.echoes());
    EXPECT_TRUE(fs::exists(work_.path() / "EncryptedFiles/plain.txt.enc")) << session.screen();
}

// A password typed on the terminal that the rules refuse is the same usage error as one given
// on standard input, so that a script can tell it from a file that failed.
TEST_F(CliTerminalTest, ARefusedPasswordTypedOnTheTerminalIsAUsageError) {
    struct Case {
        const char* command;
        const char* file;
        const char* typed;
        const char* said;
    };
    const Case cases[] = {
        {"encrypt", "plain.txt", "secret#1\n", "Password must be 8 chars"},
        {"decrypt", "hello.txt.enc", "abc\n", "Please enter a password."},
    };
    write_file(work_.path() / "plain.txt", "hello");
    write_file(work_.path() / "hello.txt.enc", kSealedHello);
    const auto before = listing(work_.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TerminalSession session(work_.path(), {c.command, c.file});
        ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
        session.type(c.typed);
        const int status = session.finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << session.screen();
        EXPECT_NE(session.screen().find(c.said), std::string::npos) << session.screen();
        EXPECT_EQ(listing(work_.path()), before);
    }
}

// Whether `pid` has a file open inside `folder`: the output being written, nameless or not.
bool writes_into(pid_t pid, const fs::path& folder) {
    std::error_code error;
    const std::string prefix = folder.string() + "/";
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().starts_with(prefix)) return true;
    }
    return false;
}

// Ctrl-C in the middle of a file stops the run: the half-written output goes, the folder the
// run made goes, and the program ends by the signal, as the shell expects (status 130).
TEST_F(CliTerminalTest, CtrlCDuringAFileStopsTheRunAndLeavesNothing) {
    // Large enough to take a good part of a second; sparse, so cheap to make.
    constexpr std::uintmax_t kInputBytes = std::uintmax_t{256} << 20;
    { std::ofstream(work_.path() / "big.bin").put('x'); }
    fs::resize_file(work_.path() / "big.bin", kInputBytes);
    TerminalSession session(work_.path(), {"encrypt", "big.bin"});
    ASSERT_TRUE(session.wait_for("Password: ")) << session.screen();
    session.type("Secret#1\n");
    ASSERT_TRUE(session.wait_for("Repeat password: ")) << session.screen();
    session.type("Secret#1\n");

    const fs::path folder = work_.path() / "EncryptedFiles";
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!writes_into(session.pid(), folder) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(writes_into(session.pid(), folder)) << session.screen();
    session.type("\x03");
    const int status = session.finish();

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        << (WIFEXITED(status) ? "exited " + std::to_string(WEXITSTATUS(status)) : "")
        << session.screen();
    EXPECT_EQ(listing(work_.path()), std::set<std::string>{"big.bin"});
    EXPECT_EQ(session.screen().find("big.bin.enc"), std::string::npos) << session.screen();
}

}  // namespace
}  // namespace cloakwing::cli::testing
