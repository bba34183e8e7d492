#pragma once
// Technical failures reach the console as single lines on standard output:
// a fixed prefix such as "Encryption error:", one blank, then the failure's own text.

#include <cstdio>
#include <string_view>

namespace cloakwing {

inline constexpr std::string_view kEncryptionErrorPrefix = "Encryption error:";
inline constexpr std::string_view kDecryptionErrorPrefix = "Decryption error:";

void print_error_line(std::string_view prefix, std::string_view text);

// Writes `text` and a line break to `stream` in one write, flushed at once, so that lines
// never interleave or wait in a buffer.
void print_line(std::FILE* stream, std::string_view text);

}  // namespace cloakwing
