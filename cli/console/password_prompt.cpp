#include "cli/console/password_prompt.h"

#include <string>

#include "cli/console/terminal.h"

namespace cloakwing::cli {

Result<SecretBytes> read_line(const std::function<Result<int>()>& next_byte) {
    SecretBytes line;
    for (;;) {
        auto next = next_byte();
        if (!next) return next.failure();
        const int c = next.value();
        if (c == kReadInterrupted) continue;
        if (c == kNoMoreInput) return line;
        if (c == '\n') break;
        if (line.size() == kLongestPassword) {
            return Failure::io("the password is longer than " + std::to_string(kLongestPassword) +
                               " bytes");
        }
        line.push_back(static_cast<std::uint8_t>(c));
    }
    // "\r\n" is a line ending too; a lone "\r" at the very end of input stays part of it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

Result<SecretBytes> read_password_line(int fd) {
    return read_line([fd] { return read_byte(fd); });
}

}  // namespace cloakwing::cli
