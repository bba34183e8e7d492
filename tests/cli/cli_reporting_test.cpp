// What the program says and where it writes: failure lines that name their file, names that
// cannot break a line or reach a terminal as escape codes, exact bytes with -0, results only
// in the folder it was told, and a process that keeps its memory to itself.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"

namespace cloakwing::cli::testing {
namespace {

using CliReporting = CliTest;

// A name with a line break, an escape sequence that would turn a terminal red, a backslash,
// DEL, a C1 control character and a byte that is not UTF-8.
const std::string kHostileName = "bad\nname\x1b[31m\\\x7f\xc2\x9b\xff.txt";
const std::string kHostileShown = "bad\\nname\\x1b[31m\\\\\\x7f\\xc2\\x9b\\xff.txt";

TEST_F(CliReporting, WrittenPathsKeepToOneLineAndCarryNoControlCharacters) {
    write_file(dir() / kHostileName, "secret");
    const CliRun sealed = run({"encrypt", "--password-stdin", kHostileName});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    EXPECT_EQ(sealed.out, (dir() / "EncryptedFiles").string() + "/" + kHostileShown + ".enc\n");
    EXPECT_TRUE(fs::exists(dir() / "EncryptedFiles" / (kHostileName + ".enc")));
}

TEST_F(CliReporting, NamesThatReadAsOthersAreShownByTheirCharacters) {
    // Read as "invoice_exe.pdf" without the escapes, and a zero-width space before the dot.
    const std::string name =
        "invoice_\xe2\x80\xae"
        "fdp\xe2\x80\x8b.exe";
    write_file(dir() / name, "secret");
    const CliRun sealed = run({"encrypt", "--password-stdin", name});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    EXPECT_EQ(sealed.out,
              (dir() / "EncryptedFiles").string() + "/invoice_\\u202Efdp\\u200B.exe.enc\n");
}

TEST_F(CliReporting, NullEndedOutputGivesTheExactBytes) {
    write_file(dir() / kHostileName, "secret");
    write_file(dir() / "plain.txt", "also secret");
    const CliRun sealed = run({"encrypt", "--password-stdin", "-0", kHostileName, "plain.txt"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const std::string folder = (dir() / "EncryptedFiles").string() + "/";
    EXPECT_EQ(sealed.out, folder + kHostileName + ".enc" + std::string(1, '\0') + folder +
                              "plain.txt.enc" + std::string(1, '\0'));
}

TEST_F(CliReporting, FailureLinesNameTheirFileEscaped) {
    write_file(dir() / "hello.txt.enc", kSealedHello);
    const std::string missing = "gone\n.txt";
    const CliRun sealed = run({"encrypt", "--password-stdin", missing});
    EXPECT_EQ(sealed.exit_code, 1);
    ASSERT_EQ(lines_of(sealed.err).size(), 1u) << sealed.err;
    EXPECT_TRUE(sealed.err.starts_with("Encryption error: ")) << sealed.err;
    EXPECT_NE(sealed.err.find("gone\\n.txt"), std::string::npos) << sealed.err;

    const CliRun opened = run({"decrypt", "--password-stdin", "hello.txt.enc"}, "Wrong#99\n");
    EXPECT_EQ(opened.exit_code, 1);
    EXPECT_EQ(opened.err, "Decryption error: hello.txt.enc: wrong password or corrupted file\n");
}

// The system's reason for a failure may quote a name the user did not choose.
TEST_F(CliReporting, FailureReasonsAreEscapedToo) {
    // Fits as the input's name, yet too long once ".enc" is added.
    const std::string stem = "\x1b]0;owned\x07\x7f";
    const std::string name = stem + std::string(252 - stem.size(), 'n');
    write_file(dir() / name, "secret");
    const CliRun sealed = run({"encrypt", "--password-stdin", name});
    EXPECT_EQ(sealed.exit_code, 1);
    EXPECT_NE(sealed.err.find("file name too long"), std::string::npos) << sealed.err;
    EXPECT_NE(sealed.err.find("\\x1b]0;owned\\x07\\x7f"), std::string::npos) << sealed.err;
    for (const char control : {'\x1b', '\x07', '\x7f'}) {
        EXPECT_EQ(sealed.err.find(control), std::string::npos) << int{control};
    }
}

// A script reading the list of outputs must learn that it did not get all of it.
TEST_F(CliReporting, AnOutputThatCannotBeWrittenFailsTheRunAndSaysSo) {
    const struct {
        const char* why;
        std::vector<std::string> args;
    } cases[] = {
        {"lines", {"encrypt", "--password-stdin", "plain.txt"}},
        {"NUL-ended", {"encrypt", "--password-stdin", "-0", "plain.txt"}},
    };
    make("plain.txt", "hello");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CliRun sealed = run_cli(dir(), c.args, kPasswordLine, "/dev/full");
        EXPECT_EQ(sealed.exit_code, 1);
        EXPECT_NE(sealed.err.find("cannot write to standard output"), std::string::npos)
            << sealed.err;
    }
}

// Standard output gone, closed or a pipe whose reader has quit (`| head -1`): no file the
// program opens takes its place, the files written are whole, and the run does not pass for a
// success. As a shell leaves SIGPIPE, the program ends by it at the first path it prints,
// between two files; where it is ignored, it does all the files and fails saying so.
RunSetup output_gone(bool closed, bool sigpipe_default = false) {
    RunSetup setup;
    setup.stdout_closed = closed;
    setup.stdout_reader_gone = !closed;
    setup.sigpipe_default = sigpipe_default;
    return setup;
}

TEST_F(CliReporting, AStandardOutputThatIsGoneSpoilsNoFileAndFailsTheRun) {
    make("first.txt", "first");
    make("second.txt", "second");
    const struct {
        const char* why;
        RunSetup setup;
        int signal;
        std::vector<std::string> written;
    } cases[] = {
        {"closed", output_gone(true), 0, {"first.txt", "second.txt"}},
        {"nobody reads it", output_gone(false), 0, {"first.txt", "second.txt"}},
        {"nobody reads it, SIGPIPE left as it is",
         output_gone(false, true),
         SIGPIPE,
         {"first.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CliRun sealed =
            run_cli(dir(), {"encrypt", "--password-stdin", "first.txt", "second.txt"},
                    kPasswordLine, c.setup);
        if (c.signal != 0) {
            EXPECT_EQ(sealed.signal, c.signal) << sealed.err;
        } else {
            EXPECT_EQ(sealed.exit_code, 1);
            EXPECT_EQ(sealed.err, "cloakwing-cli: cannot write to standard output\n");
        }
        std::vector<std::string> sealed_names;
        std::vector<std::string> opened_args = {"decrypt", "--password-stdin", "--output-dir",
                                                "back"};
        for (const std::string& name : c.written) {
            sealed_names.push_back(name + ".enc");
            opened_args.push_back("EncryptedFiles/" + name + ".enc");
        }
        EXPECT_EQ(listing(dir() / "EncryptedFiles"),
                  std::set<std::string>(sealed_names.begin(), sealed_names.end()));
        const CliRun opened = run(opened_args);
        EXPECT_EQ(opened.exit_code, 0) << opened.err;
        for (const std::string& name : c.written) {
            EXPECT_EQ(read_file(dir() / "back" / name), read_file(dir() / name));
        }
        fs::remove_all(dir() / "EncryptedFiles");
        fs::remove_all(dir() / "back");
    }
}

// The window may fall back to beside the ".enc" file; a script that named a folder must not
// find its plaintext anywhere else, such as a synced folder the ".enc" came from.
TEST_F(CliReporting, DecryptingIntoAFolderThatTakesNoFileFailsAndWritesNothingElsewhere) {
    write_file(dir() / "hello.txt.enc", kSealedHello);
    // A folder that exists, yet no one, root included, can create a file in.
    const CliRun opened =
        run({"decrypt", "--password-stdin", "--output-dir", "/proc", "hello.txt.enc"});
    EXPECT_EQ(opened.exit_code, 1);
    EXPECT_EQ(opened.out, "");
    EXPECT_TRUE(opened.err.starts_with("Decryption error: hello.txt.enc: ")) << opened.err;
    EXPECT_EQ(listing(dir()), (std::set<std::string>{"hello.txt.enc"}));
}

// The value of `field` in /proc/<pid>/<file>, from the line that starts with it.
std::string proc_line(pid_t pid, const char* file, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(field)) return line.substr(field.size());
    }
    return {};
}

bool ignores_file_size_signal(pid_t pid) {
    const std::string ignored = proc_line(pid, "status", "SigIgn:");
    return !ignored.empty() && (std::stoull(ignored, nullptr, 16) & (1ull << (SIGXFSZ - 1)));
}

bool has_no_core_files(pid_t pid) {
    return proc_line(pid, "limits", "Max core file size").find(" 0 ") != std::string::npos;
}

// Before the password is read, the program has given up core files and ignores SIGXFSZ, so
// that a file-size limit fails a write instead of killing it with its temporary in place.
TEST(CliProcess, GivesUpCoreFilesAndIgnoresFileSizeSignalsBeforeReadingThePassword) {
    int password_pipe[2];
    ASSERT_EQ(::pipe(password_pipe), 0);
    const std::string program = cli_path();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Starts with core files allowed and the signal at its default, so what the
        // program does shows.
        const rlimit core{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_CORE, &core);
        ::signal(SIGXFSZ, SIG_DFL);
        ::dup2(password_pipe[0], STDIN_FILENO);
        ::close(password_pipe[1]);
        ::execl(program.c_str(), program.c_str(), "decrypt", "--password-stdin", "none.enc",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(password_pipe[0]);
    // It waits on the pipe for its password; give it up to two seconds to get there.
    bool protected_itself = false;
    for (int tries = 0; tries < 200 && !protected_itself; ++tries) {
        protected_itself = has_no_core_files(pid) && ignores_file_size_signal(pid);
        if (!protected_itself) ::usleep(10'000);
    }
    ::kill(pid, SIGKILL);
    ::close(password_pipe[1]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(protected_itself);
}

}  // namespace
}  // namespace cloakwing::cli::testing
