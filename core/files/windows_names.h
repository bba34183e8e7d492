#pragma once
// The names Windows will not give a file: devices (CON, NUL, COM1...), names ending in a dot
// or a blank (Windows drops them, so the file would land under another name), and the
// characters it forbids. Plain text rules, so every platform can test them.

#include <optional>
#include <string_view>

namespace cloakwing {

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with or without an extension ("nul.txt"), in any case.
bool is_windows_device_name(std::string_view name);

// Why Windows refuses `name` (one component, UTF-8), or nothing when it takes it.
std::optional<std::string_view> windows_name_problem(std::string_view name);

}  // namespace cloakwing
