#pragma once
// Technical failures reach the console as single lines (see messages.h for the prefixes).

#include <cstdio>
#include <string_view>

namespace cloakwing {

// "<prefix> <text>" on standard output, the text escaped as printable() does, as the
// command line escapes the names and reasons it prints.
void print_error_line(std::string_view prefix, std::string_view text);

// Writes `text` and a line break to `stream` in one write, flushed at once, so that lines
// never interleave or wait in a buffer.
void print_line(std::FILE* stream, std::string_view text);

}  // namespace cloakwing
