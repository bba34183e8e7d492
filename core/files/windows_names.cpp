#include "core/files/windows_names.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace cloakwing {
namespace {

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool has_forbidden_character(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    });
}

}  // namespace

// "NUL.txt" and "nul .txt" are the device as much as "NUL" is.
bool is_windows_device_name(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (std::any_of(kDevices.begin(), kDevices.end(),
                    [&](std::string_view device) { return same_letters(stem, device); })) {
        return true;
    }
    // COM1-COM9 and LPT1-LPT9, and the superscript ¹ ² ³ forms Windows counts as well.
    static constexpr std::array<std::string_view, 12> kPortNumbers = {
        "1", "2", "3", "4", "5", "6", "7", "8", "9", "\u00b9", "\u00b2", "\u00b3"};
    if (stem.size() < 4) return false;
    const std::string_view port = stem.substr(0, 3);
    if (!same_letters(port, "COM") && !same_letters(port, "LPT")) return false;
    return std::find(kPortNumbers.begin(), kPortNumbers.end(), stem.substr(3)) !=
           kPortNumbers.end();
}

std::optional<std::string_view> windows_name_problem(std::string_view name) {
    if (is_windows_device_name(name)) return "Windows keeps this name for a device";
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        return "Windows drops a dot or blank at the end of a name";
    }
    if (has_forbidden_character(name)) {
        return "Windows forbids control characters and < > : \" / \\ | ? * in names";
    }
    return std::nullopt;
}

}  // namespace cloakwing
