#pragma once
// Running the real cloakwing-cli from tests, in a folder of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_files.h"

namespace cloakwing::cli::testing {

namespace fs = std::filesystem;

using testing_support::kPassword;
using testing_support::lines_of;
using testing_support::listing;
using testing_support::read_file;
using testing_support::ScratchFolder;
using testing_support::write_file;

struct CliRun {
    int exit_code = -1;  // -1 when it did not exit normally
    int signal = 0;      // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// "hello\n" encrypted under the password "Secret#1" by an earlier build, as a file
// "hello.txt.enc" holds it. Decrypting it costs one key derivation instead of two, and
// shows that files made before still open.
extern const std::string_view kSealedHello;
inline constexpr std::string_view kSealedHelloPassword = kPassword;

// What a run has besides the usual pipes on its standard streams.
struct RunSetup {
    const char* stdin_path = nullptr;      // standard input read from this path, not `input`
    const char* stdout_path = nullptr;     // standard output written to this file
    bool stdout_closed = false;            // started with no standard output at all
    bool stdout_reader_gone = false;       // standard output a pipe nobody reads any more
    bool sigpipe_default = false;          // SIGPIPE as a shell leaves it (the tests ignore it)
    std::vector<int> ignored_signals;      // ignored as nohup leaves SIGHUP
    std::vector<std::string> environment;  // "NAME=value" added to the program's environment
};

// Runs the program with `args` in `working_dir`, feeding it `input` on standard input. It has
// no controlling terminal, so it can never stop at a prompt on the developer's screen. With
// `stdout_path`, standard output goes to that file instead of into CliRun::out.
CliRun run_cli(const fs::path& working_dir, const std::vector<std::string>& args,
               std::string_view input = {}, const char* stdout_path = nullptr);
CliRun run_cli(const fs::path& working_dir, const std::vector<std::string>& args,
               std::string_view input, const RunSetup& setup);

// The same for any program: `argv` starts with its full path.
CliRun run_program(const fs::path& working_dir, const std::vector<std::string>& argv,
                   std::string_view input = {}, const char* stdout_path = nullptr);
CliRun run_program(const fs::path& working_dir, const std::vector<std::string>& argv,
                   std::string_view input, const RunSetup& setup);

std::string cli_path();

// The password most cases type, as the first line of standard input.
inline const std::string kPasswordLine = std::string(kPassword) + "\n";

// Each case runs the program in a fresh folder of its own.
class CliTest : public ::testing::Test {
  protected:
    const fs::path& dir() const { return work_.path(); }

    CliRun run(const std::vector<std::string>& args, std::string_view input = kPasswordLine) {
        return run_cli(dir(), args, input);
    }

    void make(const std::string& name, std::string_view bytes) { write_file(dir() / name, bytes); }

    // The full path the program prints for `relative`.
    std::string at(const std::string& relative) const { return (dir() / relative).string(); }

    ScratchFolder work_;
};

}  // namespace cloakwing::cli::testing
