/*
 * Builds each line whole in a string before writing, the error form joining prefix and text and
 * then passing through print_line().
 */
#include "core/console.h"

#include <cstdio>
#include <string>

namespace cloakwing {

void print_line(std::FILE* stream, std::string_view text) {
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

void print_error_line(std::string_view prefix, std::string_view text) {
    std::string line(prefix);
    line += ' ';
    line += text;
    print_line(stdout, line);
}

}  // namespace cloakwing
