#include "console.h"

#include <cstdio>
#include <string>

namespace cloakwing {

void print_error_line(std::string_view prefix, std::string_view text) {
    std::string line(prefix);
    line += ' ';
    line += text;
    line += '\n';
    // One write per line, flushed at once, so lines never interleave or wait in a buffer.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace cloakwing
