#pragma once
// Where the password comes from: the first line of standard input, or a question on the
// terminal with echo off. Never the command line or the environment, where other users and
// shell histories could see it.

#include <functional>
#include <string_view>

#include "core/base/result.h"
#include "core/base/secret_bytes.h"

namespace cloakwing::cli {

// Longer input is refused rather than kept growing without bound.
constexpr std::size_t kLongestPassword = 64 * 1024;

// The first line read from `fd`, without its "\n" or "\r\n"; input without a final newline
// counts as one line. Reads byte by byte so that nothing past the line is consumed.
Result<SecretBytes> read_password_line(int fd);

// Reads up to the first "\n" from `next_byte` (a byte, kNoMoreInput when the input ends or
// is given up, kReadInterrupted to be asked again), without the "\n" or "\r\n".
Result<SecretBytes> read_line(const std::function<Result<int>()>& next_byte);

}  // namespace cloakwing::cli
