#pragma once
// Names as they may safely reach a terminal or a line-by-line reader: control characters
// (C0, DEL, C1) and bytes that are not UTF-8 are written as escapes, and so is the backslash
// that starts them, so one name stays one line and no escape code reaches a terminal.
// "a\nb" -> "a\\nb", "\x1b[31m" -> "\\x1b[31m", "a\\b" -> "a\\\\b". On Windows, where the
// backslash separates folders, it is left single.

#include <string>
#include <string_view>

namespace cloakwing::cli {

std::string printable(std::string_view utf8);

}  // namespace cloakwing::cli
