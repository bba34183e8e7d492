#pragma once
// cli/console: the command line's console: arguments as given, the password prompt, the
// progress line, Ctrl-C; platform forms in *_posix.cpp and *_windows.cpp.
//
// The console as the command line sees it: its arguments, standard input and the width of
// standard error. One interface; the build compiles terminal_posix.cpp or terminal_windows.cpp
// behind it, as it does interruption_*.cpp and password_terminal_*.cpp.

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace cloakwing::cli {

inline constexpr int kStandardInput = 0;

// What read_byte gives instead of a byte.
inline constexpr int kNoMoreInput = -1;
inline constexpr int kReadInterrupted = -2;  // a signal came first; the caller decides

// The program's arguments as UTF-8, its name first, whatever the system's code page; readies
// the console for UTF-8 output on the way.
std::vector<std::string> console_arguments(int argc, char** argv);

// The next byte of `fd` (0 to 255), kNoMoreInput at its end, or kReadInterrupted.
Result<int> read_byte(int fd);

// The width of the terminal standard error shows on, or nothing when standard error is not a
// terminal that can redraw a line in place.
std::optional<int> stderr_terminal_columns();

}  // namespace cloakwing::cli
