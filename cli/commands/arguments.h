#pragma once
// The command line as a value: parsing never prints and never exits, so main decides how a
// mistake is shown and the parser can be exercised on its own.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cloakwing::cli {

enum class Command { encrypt, decrypt, help, version };

// How the paths written are separated on standard output: a line each, with control
// characters escaped, or exactly as they are, each ended by a NUL byte (-0, --null).
enum class PathEnding { line, nul };

struct Arguments {
    Command command = Command::help;
    std::optional<std::string> output_dir;  // as typed; the default depends on the command
    bool password_from_stdin = false;
    PathEnding path_ending = PathEnding::line;
    bool verify = false;  // --verify: each output read back and proven before it is named
    std::vector<std::string> files;
};

struct UsageError {
    std::string message;
};

// `args` are the words after the program name.
std::variant<Arguments, UsageError> parse_arguments(std::span<const std::string_view> args);

std::string_view usage_text();

}  // namespace cloakwing::cli
