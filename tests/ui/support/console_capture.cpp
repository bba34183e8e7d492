#include "tests/ui/support/console_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "tests/support/test_files.h"

namespace cloakwing::testing {

namespace {

std::string capture(int descriptor, std::FILE* stream, const std::function<void()>& action) {
    std::fflush(stream);
    std::string name =
        (std::filesystem::temp_directory_path() / "cloakwing-stdout-XXXXXX").string();
    const int file = mkstemp(name.data());
    if (file < 0) throw std::runtime_error("cannot make a capture file");
    unlink(name.c_str());
    const int saved = dup(descriptor);
    dup2(file, descriptor);
    try {
        action();
    } catch (...) {
        std::fflush(stream);
        dup2(saved, descriptor);
        close(saved);
        close(file);
        throw;
    }
    std::fflush(stream);
    dup2(saved, descriptor);
    close(saved);

    std::string text;
    lseek(file, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(file);
    return text;
}

}  // namespace

std::string capture_stdout(const std::function<void()>& action) {
    return capture(STDOUT_FILENO, stdout, action);
}

std::string capture_stderr(const std::function<void()>& action) {
    return capture(STDERR_FILENO, stderr, action);
}

std::vector<std::string> program_lines_of(const std::string& text) {
    static const std::regex test_log(
        R"(^(QWARN|QDEBUG|QINFO|QSYSTEM|QCRITICAL|QFATAL) *: |^   Loc: )");
    std::vector<std::string> lines;
    for (std::string& line : testing_support::lines_of(text)) {
        if (!std::regex_search(line, test_log)) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace cloakwing::testing
