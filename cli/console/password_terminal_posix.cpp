#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "cli/console/password_terminal.h"
#include "cli/console/password_prompt.h"
#include "cli/console/terminal.h"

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

// Gives up when a prompt signal arrives.
Result<SecretBytes> read_until_signal(int fd) {
    return read_line([fd]() -> Result<int> {
        if (g_prompt_signal != 0) return kNoMoreInput;
        return read_byte(fd);
    });
}

}  // namespace

struct PasswordTerminal::Device {
    explicit Device(int fd) : fd(fd) {}
    ~Device() { ::close(fd); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    int fd;
};

PasswordTerminal::PasswordTerminal(std::unique_ptr<Device> device) : device_(std::move(device)) {}
PasswordTerminal::PasswordTerminal(PasswordTerminal&& other) noexcept = default;
PasswordTerminal::~PasswordTerminal() = default;

std::optional<PasswordTerminal> PasswordTerminal::open() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto device = std::make_unique<Device>(fd);
    if (!::isatty(fd)) return std::nullopt;
    return PasswordTerminal(std::move(device));
}

Result<SecretBytes> PasswordTerminal::ask(std::string_view prompt) {
    const int fd = device_->fd;
    for (;;) {
        termios saved{};
        if (::tcgetattr(fd, &saved) != 0) {
            return Failure::io(errno_text("cannot use the terminal"));
        }
        g_prompt_signal = 0;
        Result<SecretBytes> line = SecretBytes{};
        {
            SignalCatcher catcher;
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
            if (set_terminal(fd, quiet) != 0) {
                return Failure::io(errno_text("cannot turn off echo on the terminal"));
            }
            write_all(fd, prompt);
            line = read_until_signal(fd);
            set_terminal(fd, saved);
            // The Enter key was not echoed either.
            write_all(fd, "\n");
        }
        const int signal = g_prompt_signal;
        if (signal == 0) return line;
        // Now with the dispositions from before the prompt, usually the default ones.
        std::raise(signal);
        if (signal != SIGTSTP) return Failure::cancelled();
    }
}

}  // namespace cloakwing::cli
