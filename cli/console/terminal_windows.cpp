#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <cstring>

#include "cli/console/terminal.h"
#include "core/files/file_names.h"

namespace cloakwing::cli {
namespace {

std::string utf8_of_wide(const wchar_t* text) { return utf8_of(std::filesystem::path(text)); }

}  // namespace

// The ANSI argv would have lost every letter outside the code page: the wide command line
// has them all. Output goes out as UTF-8, which the console shows when told.
std::vector<std::string> console_arguments(int argc, char** argv) {
    SetConsoleOutputCP(CP_UTF8);
    // Bytes as they are: no "\r\n" rewriting, no Ctrl-Z as the end of input.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_of_wide(wide[i]));
    LocalFree(wide);
    return arguments;
}

Result<int> read_byte(int fd) {
    char c = 0;
    const int got = _read(fd, &c, 1);
    if (got < 0) {
        return Failure::io(std::string("cannot read the password: ") + std::strerror(errno));
    }
    if (got == 0) return kNoMoreInput;
    return static_cast<unsigned char>(c);
}

std::optional<int> stderr_terminal_columns() {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(error, &info)) return std::nullopt;
    // "\r" redraws on any console; "\033[K" needs the console's terminal sequences.
    DWORD mode = 0;
    if (!GetConsoleMode(error, &mode) ||
        !SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        return std::nullopt;
    }
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
}

}  // namespace cloakwing::cli
