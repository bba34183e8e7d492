#pragma once
// Where the password comes from: the first line of standard input, or a question on the
// terminal with echo off. Never the command line or the environment, where other users and
// shell histories could see it.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/base/result.h"
#include "core/base/secret_bytes.h"

namespace cloakwing::cli {

// Longer input is refused rather than kept growing without bound.
constexpr std::size_t kLongestPassword = 64 * 1024;

// The first line read from `fd`, without its "\n" or "\r\n"; input without a final newline
// counts as one line. Reads byte by byte so that nothing past the line is consumed.
Result<SecretBytes> read_password_line(int fd);

// The user's terminal, whatever standard input and output are: the controlling terminal
// (/dev/tty) on POSIX, the console on Windows. password_terminal_posix.cpp and
// password_terminal_windows.cpp are its two forms.
class PasswordTerminal {
  public:
    // Nothing when the process has no controlling terminal.
    static std::optional<PasswordTerminal> open();
    PasswordTerminal(PasswordTerminal&& other) noexcept;
    PasswordTerminal& operator=(PasswordTerminal&&) = delete;
    ~PasswordTerminal();

    // Shows `prompt` and reads one line with echo off. Ctrl-C and friends first give the
    // terminal its echo back, then take their usual effect; after Ctrl-Z and `fg` the
    // question is asked again.
    Result<SecretBytes> ask(std::string_view prompt);

  private:
    struct Device;  // the platform's handles on the terminal
    explicit PasswordTerminal(std::unique_ptr<Device> device);
    std::unique_ptr<Device> device_;
};

// Reads up to the first "\n" from `next_byte` (a byte, kNoMoreInput when the input ends or
// is given up, kReadInterrupted to be asked again), without the "\n" or "\r\n".
Result<SecretBytes> read_line(const std::function<Result<int>()>& next_byte);

}  // namespace cloakwing::cli
