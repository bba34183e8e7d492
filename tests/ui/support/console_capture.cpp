#include "console_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace cloakwing::testing {

std::string capture_stdout(const std::function<void()>& action) {
    std::fflush(stdout);
    char name[] = "/tmp/cloakwing-stdout-XXXXXX";
    const int file = mkstemp(name);
    if (file < 0) throw std::runtime_error("cannot make a capture file");
    unlink(name);
    const int saved = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    try {
        action();
    } catch (...) {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        close(file);
        throw;
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string text;
    lseek(file, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(file);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    static const std::regex test_log(
        R"(^(QWARN|QDEBUG|QINFO|QSYSTEM|QCRITICAL|QFATAL) *: |^   Loc: )");
    for (std::string line; std::getline(stream, line);) {
        if (!std::regex_search(line, test_log)) lines.push_back(line);
    }
    return lines;
}

}  // namespace cloakwing::testing
