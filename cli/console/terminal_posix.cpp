#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/console/terminal.h"

namespace cloakwing::cli {

// Arguments come as the bytes the shell passed, UTF-8 on any system set up this century.
std::vector<std::string> console_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

Result<int> read_byte(int fd) {
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) return kReadInterrupted;
    if (got < 0) {
        return Failure::io(std::string("cannot read the password: ") + std::strerror(errno));
    }
    if (got == 0) return kNoMoreInput;
    return static_cast<unsigned char>(c);
}

std::optional<int> stderr_terminal_columns() {
    if (::isatty(STDERR_FILENO) != 1) return std::nullopt;
    // A terminal without cursor control would show the escape codes instead.
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::string_view(term) == "dumb") return std::nullopt;
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace cloakwing::cli
