#pragma once
// Catches what a piece of code writes to standard output (the console error lines) or to
// standard error, by pointing the file descriptor at a temporary file while it runs.

#include <functional>
#include <string>
#include <vector>

namespace cloakwing::testing {

std::string capture_stdout(const std::function<void()>& action);
std::string capture_stderr(const std::function<void()>& action);
// The program's lines in captured output; the test framework's own log lines are left out.
std::vector<std::string> program_lines_of(const std::string& text);

}  // namespace cloakwing::testing
