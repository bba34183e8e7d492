// Signals reaching the real program at exact moments of its work (raise_signal.cpp, loaded
// into it, raises them there): while a file is written, between two files, twice, and ignored
// by whoever started it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"

namespace cloakwing::cli::testing {
namespace {

constexpr const char* kWhileReading = "big.bin";
constexpr const char* kAtCommit = ":fsync";
constexpr const char* kWhileWriting = ":output";

// A run with `signals` raised at `moment` (see raise_signal.cpp), and any named temporaries.
RunSetup raising(const std::string& signals, const std::string& moment, bool named = false) {
    std::string preload = CLOAKWING_RAISE_SIGNAL_LIBRARY;
    if (named) preload += std::string(" ") + CLOAKWING_REFUSE_NAMELESS_FILES;
    RunSetup setup;
    setup.environment = {"LD_PRELOAD=" + preload, "CLOAKWING_RAISE_SIGNAL=" + signals,
                         "CLOAKWING_RAISE_AT=" + moment};
    return setup;
}

std::string how_it_ended(const CliRun& run) {
    return (run.signal != 0 ? "signal " + std::to_string(run.signal)
                            : "exit " + std::to_string(run.exit_code)) +
           "\nstdout: " + run.out + "\nstderr: " + run.err;
}

class CliSignals : public CliTest {
  protected:
    void SetUp() override {
        // Large enough that its work is under way, and reports progress, when a signal comes;
        // sparse, so cheap to make.
        { std::ofstream(dir() / kWhileReading).put('x'); }
        fs::resize_file(dir() / kWhileReading, std::uintmax_t{8} << 20);
        make("later.txt", "later");
    }
};

// The first Ctrl-C, SIGTERM or SIGHUP abandons the file at hand and cleans up (the half-made
// output, nameless or named, which holds plaintext when decrypting, and the output folder the
// run made), then ends the program by that signal, so a shell or a service manager sees what
// stopped it. The files after it are never started, so they get no line.
TEST_F(CliSignals, OneStopsTheRunAtTheFileItArrivesInAndLeavesNothing) {
    const CliRun sealed = run({"encrypt", "--password-stdin", "--output-dir", ".", kWhileReading});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const std::set<std::string> inputs = listing(dir());
    const struct {
        const char* command;
        const char* file;
        const char* line;
    } kDirections[] = {
        {"encrypt", kWhileReading, "Encryption error: big.bin: cancelled\n"},
        {"decrypt", "big.bin.enc", "Decryption error: big.bin.enc: cancelled\n"},
    };
    for (const auto& direction : kDirections) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            for (const bool named : {false, true}) {
                SCOPED_TRACE(std::string(direction.command) + ", " + strsignal(signal) +
                             (named ? ", named temporaries" : ""));
                const CliRun ended = run_cli(
                    dir(), {direction.command, "--password-stdin", direction.file, "later.txt"},
                    kPasswordLine, raising(std::to_string(signal), kWhileWriting, named));
                EXPECT_EQ(ended.signal, signal) << how_it_ended(ended);
                EXPECT_EQ(ended.out, "");
                EXPECT_EQ(ended.err, direction.line);
                EXPECT_EQ(listing(dir()), inputs);
            }
        }
    }
}

// Ctrl-C after one file was written and before the next began: the written one stays and is
// reported, and no other file is started, so none is reported as cancelled.
TEST_F(CliSignals, OneBetweenTwoFilesStartsNoOtherFile) {
    make("first.txt", "first");
    const CliRun stopped =
        run_cli(dir(), {"encrypt", "--password-stdin", "first.txt", "later.txt", kWhileReading},
                kPasswordLine, raising(std::to_string(SIGINT), kAtCommit));
    EXPECT_EQ(stopped.signal, SIGINT) << how_it_ended(stopped);
    EXPECT_EQ(stopped.out, at("EncryptedFiles/first.txt.enc") + "\n");
    EXPECT_EQ(stopped.err, "");
    EXPECT_EQ(listing(dir() / "EncryptedFiles"), std::set<std::string>{"first.txt.enc"});

    const CliRun opened = run(
        {"decrypt", "--password-stdin", "--output-dir", "back", "EncryptedFiles/first.txt.enc"});
    EXPECT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_EQ(read_file(dir() / "back/first.txt"), "first");
}

// Whoever presses Ctrl-C again, or sends another of these signals, while the first is being
// dealt with does not want to wait for the cleaning up: the program ends at once by it.
TEST_F(CliSignals, ASecondEndsTheProgramAtOnce) {
    const struct {
        int first;
        int second;
    } kCases[] = {{SIGINT, SIGINT}, {SIGINT, SIGTERM}, {SIGTERM, SIGHUP}, {SIGHUP, SIGINT}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + " then " + strsignal(c.second));
        const CliRun ended = run_cli(
            dir(), {"encrypt", "--password-stdin", kWhileReading, "later.txt"}, kPasswordLine,
            raising(std::to_string(c.first) + "," + std::to_string(c.second), kWhileReading));
        EXPECT_EQ(ended.signal, c.second) << how_it_ended(ended);
        // Ended within the open of the file: nothing about it was ever said.
        EXPECT_EQ(ended.err, "");
        EXPECT_EQ(ended.out, "");
        fs::remove_all(dir() / "EncryptedFiles");
    }
}

// Started with SIGHUP ignored (nohup, a script's background job), the program keeps it so: a
// hang-up of the terminal it was started from does not stop the files it was asked to do.
TEST_F(CliSignals, OneIgnoredByWhoeverStartedTheProgramStaysIgnored) {
    RunSetup setup = raising(std::to_string(SIGHUP), kWhileReading);
    setup.ignored_signals = {SIGHUP};
    const CliRun ended = run_cli(dir(), {"encrypt", "--password-stdin", kWhileReading, "later.txt"},
                                 kPasswordLine, setup);
    EXPECT_EQ(ended.exit_code, 0) << how_it_ended(ended);
    EXPECT_EQ(ended.out,
              at("EncryptedFiles/big.bin.enc") + "\n" + at("EncryptedFiles/later.txt.enc") + "\n");
}

}  // namespace
}  // namespace cloakwing::cli::testing
