#include "cli/password_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

namespace cloakwing::cli {
namespace {

volatile std::sig_atomic_t g_prompt_signal = 0;

extern "C" void note_prompt_signal(int signal) { g_prompt_signal = signal; }

// Signals that would otherwise leave the terminal without echo. SIGTTIN and SIGTTOU are
// left alone: stopping a background job at its first terminal access is what we want.
constexpr std::array kPromptSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// Catches the prompt signals for its lifetime. Without SA_RESTART, so that a blocked read
// returns EINTR and the terminal can be restored before the signal takes effect.
class SignalCatcher {
  public:
    SignalCatcher() {
        struct sigaction action {};
        action.sa_handler = note_prompt_signal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kPromptSignals.size(); ++i) {
            sigaction(kPromptSignals[i], &action, &saved_[i]);
        }
    }
    ~SignalCatcher() {
        for (std::size_t i = 0; i < kPromptSignals.size(); ++i) {
            sigaction(kPromptSignals[i], &saved_[i], nullptr);
        }
    }
    SignalCatcher(const SignalCatcher&) = delete;
    SignalCatcher& operator=(const SignalCatcher&) = delete;

  private:
    std::array<struct sigaction, kPromptSignals.size()> saved_{};
};

std::string errno_text(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Reads up to the first "\n" or the end of input, giving up when a prompt signal arrives.
Result<SecretBytes> read_line(int fd) {
    SecretBytes line;
    for (;;) {
        if (g_prompt_signal != 0) return line;
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failure::io(errno_text("cannot read the password"));
        if (got == 0) return line;
        if (c == '\n') break;
        if (line.size() == kLongestPassword) {
            return Failure::io("the password is longer than " + std::to_string(kLongestPassword) +
                               " bytes");
        }
        line.push_back(static_cast<std::uint8_t>(c));
    }
    // "\r\n" is a line ending too; a lone "\r" at the very end of input stays part of it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = ::write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;  // a prompt that cannot be shown is no reason to stop
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

int set_terminal(int fd, const termios& settings) {
    int result = 0;
    do {
        result = ::tcsetattr(fd, TCSAFLUSH, &settings);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

Result<SecretBytes> read_password_line(int fd) {
    g_prompt_signal = 0;
    return read_line(fd);
}

std::optional<PasswordTerminal> PasswordTerminal::open() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (!::isatty(fd)) {
        ::close(fd);
        return std::nullopt;
    }
    return PasswordTerminal(fd);
}

PasswordTerminal::PasswordTerminal(PasswordTerminal&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

PasswordTerminal::~PasswordTerminal() {
    if (fd_ >= 0) ::close(fd_);
}

Result<SecretBytes> PasswordTerminal::ask(std::string_view prompt) {
    for (;;) {
        termios saved{};
        if (::tcgetattr(fd_, &saved) != 0) {
            return Failure::io(errno_text("cannot use the terminal"));
        }
        g_prompt_signal = 0;
        Result<SecretBytes> line = SecretBytes{};
        {
            SignalCatcher catcher;
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
            if (set_terminal(fd_, quiet) != 0) {
                return Failure::io(errno_text("cannot turn off echo on the terminal"));
            }
            write_all(fd_, prompt);
            line = read_line(fd_);
            set_terminal(fd_, saved);
            // The Enter key was not echoed either.
            write_all(fd_, "\n");
        }
        const int signal = g_prompt_signal;
        if (signal == 0) return line;
        // Now with the dispositions from before the prompt, usually the default ones.
        std::raise(signal);
        if (signal != SIGTSTP) return Failure::cancelled();
    }
}

}  // namespace cloakwing::cli
