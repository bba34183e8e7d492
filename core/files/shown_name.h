#pragma once
// Names as they may safely be shown, on a terminal, in a line-by-line reader or on screen:
// control characters (C0, DEL, C1) and bytes that are not UTF-8 are written as escapes, and so
// is the backslash that starts them, so one name stays one line and no escape code reaches a
// terminal. "a\nb" -> "a\\nb", "\x1b[31m" -> "\\x1b[31m", "a\\b" -> "a\\\\b". On Windows, where
// the backslash separates folders, it is left single.
//
// Characters that are drawn as nothing but change what is seen are shown by their number:
// the bidirectional controls that turn "invoice_\u202Efdp.exe" into what reads as
// "invoice_exe.pdf", the zero-width ones that make two names look alike, and the line and
// paragraph separators: "invoice_\u202Efdp.exe" -> "invoice_\\u202Efdp.exe".

#include <string>
#include <string_view>

namespace cloakwing {

std::string printable(std::string_view utf8);

}  // namespace cloakwing
