#include "tests/cli/cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace cloakwing::cli::testing {
namespace {

// Far beyond any case here, even under the sanitizers; a hang fails instead of blocking ctest.
constexpr auto kDeadline = std::chrono::seconds(60);

[[noreturn]] void fail_system(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) fail_system("pipe2");
        read = fds[0];
        write = fds[1];
    }
};

}  // namespace

const std::string_view kSealedHello =
    "\x95\x93\x30\x28\xa5\x61\x71\xef\x3a\x45\x6a\xf2\x03\x60\x15\x42"  // the salt
    "gAAAAABrINXCpOlx8ePa3suLHG1G9TdKXHQkuN-kzQfz5m5bcBU-qfyfB9H7RGcLq9cN0ZC3v7OYqoAwf3Mh8L8w"
    "vaQgvktZvg==";

// CLOAKWING_CLI names another program to drive, such as the Windows build under Wine.
std::string cli_path() {
    const char* other = std::getenv("CLOAKWING_CLI");
    return other != nullptr && *other != '\0' ? other : CLOAKWING_CLI_PATH;
}

namespace {

RunSetup with_stdout_to(const char* stdout_path) {
    RunSetup setup;
    setup.stdout_path = stdout_path;
    return setup;
}

}  // namespace

CliRun run_cli(const fs::path& working_dir, const std::vector<std::string>& args,
               std::string_view input, const char* stdout_path) {
    return run_cli(working_dir, args, input, with_stdout_to(stdout_path));
}

CliRun run_cli(const fs::path& working_dir, const std::vector<std::string>& args,
               std::string_view input, const RunSetup& setup) {
    std::vector<std::string> command = {cli_path()};
    command.insert(command.end(), args.begin(), args.end());
    return run_program(working_dir, command, input, setup);
}

CliRun run_program(const fs::path& working_dir, const std::vector<std::string>& command,
                   std::string_view input, const char* stdout_path) {
    return run_program(working_dir, command, input, with_stdout_to(stdout_path));
}

CliRun run_program(const fs::path& working_dir, const std::vector<std::string>& command,
                   std::string_view input, const RunSetup& setup) {
    // The program may exit before reading its input; that must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    Pipe in, out, err;
    const std::string& program = command.front();
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
    for (const std::string& added : setup.environment) {
        envp.push_back(const_cast<char*>(added.c_str()));
    }
    envp.push_back(nullptr);
    std::optional<Pipe> unread;
    if (setup.stdout_reader_gone) {
        unread.emplace();
        ::close(unread->read);
    }

    const pid_t pid = ::fork();
    if (pid < 0) fail_system("fork");
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::setsid();
        if (::chdir(working_dir.c_str()) != 0) ::_exit(127);
        if (setup.stdin_path == nullptr) {
            ::dup2(in.read, STDIN_FILENO);
        } else {
            const int file = ::open(setup.stdin_path, O_RDONLY);
            if (file < 0 || ::dup2(file, STDIN_FILENO) < 0) ::_exit(127);
        }
        if (setup.stdout_closed) {
            ::close(STDOUT_FILENO);
        } else if (unread) {
            ::dup2(unread->write, STDOUT_FILENO);
        } else if (setup.stdout_path == nullptr) {
            ::dup2(out.write, STDOUT_FILENO);
        } else {
            const int file = ::open(setup.stdout_path, O_WRONLY);
            if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(127);
        }
        ::dup2(err.write, STDERR_FILENO);
        if (setup.sigpipe_default) ::signal(SIGPIPE, SIG_DFL);
        for (const int signal : setup.ignored_signals) ::signal(signal, SIG_IGN);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in.read);
    ::close(out.write);
    ::close(err.write);
    if (unread) ::close(unread->write);

    // Small enough for the pipe buffer, so it cannot block against our reading below.
    for (std::string_view rest = input; !rest.empty();) {
        const ssize_t put = ::write(in.write, rest.data(), rest.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;  // the program is gone without reading it
        rest.remove_prefix(static_cast<std::size_t>(put));
    }
    ::close(in.write);

    CliRun run;
    std::array<pollfd, 2> fds = {pollfd{out.read, POLLIN, 0}, pollfd{err.read, POLLIN, 0}};
    std::array<std::string*, 2> sinks = {&run.out, &run.err};
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    int open_streams = 2;
    bool timed_out = false;
    while (open_streams > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) fail_system("poll");
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) fail_system("waitpid");
    }
    if (timed_out) throw std::runtime_error(program + " did not finish in time");
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

}  // namespace cloakwing::cli::testing
