#pragma once
// Asking the user for a password on their terminal with echo off.

#include <memory>
#include <optional>
#include <string_view>

#include "core/base/result.h"
#include "core/base/secret_bytes.h"

namespace cloakwing::cli {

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

}  // namespace cloakwing::cli
