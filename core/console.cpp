#include "core/console.h"

#include <cstdio>
#include <string>

#include "core/files/shown_name.h"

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
    // The text names files, and a name may hold anything: a terminal must not take a part
    // of one for a command (a new title, colours), nor a reader a line break for a new line.
    line += printable(text);
    print_line(stdout, line);
}

}  // namespace cloakwing
