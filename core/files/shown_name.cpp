#include "core/files/shown_name.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace cloakwing {
namespace {

// Where the backslash separates folders (Windows) it stays as it is: doubling every one would
// make a path no one could paste, and no name there holds a C0 control to escape.
constexpr bool kBackslashIsSeparator = std::filesystem::path::preferred_separator == '\\';

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t sequence_length(std::string_view text, char32_t& code_point) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code_point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code_point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code_point = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < minimum || code_point > 0x10FFFF || surrogate) return 0;
    return length;
}

bool is_control(char32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// Drawn as nothing, yet they reorder, join or break what is around them.
bool is_invisible_format(char32_t code_point) {
    const auto in = [code_point](char32_t first, char32_t last) {
        return code_point >= first && code_point <= last;
    };
    return code_point == 0x061C      // Arabic letter mark
           || in(0x200B, 0x200F)     // zero-width space, (non-)joiner, LRM, RLM
           || in(0x2028, 0x202E)     // line and paragraph separators; embeddings, overrides
           || in(0x2060, 0x2064)     // word joiner and the invisible operators
           || in(0x2066, 0x2069)     // isolates
           || code_point == 0xFEFF;  // zero-width no-break space
}

void append_code_point(std::string& out, char32_t code_point) {
    char escape[7];
    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(code_point));
    out += escape;
}

void append_escape(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default: {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<std::uint8_t>(c));
                out += hex;
            }
        }
    }
}

}  // namespace

std::string printable(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t code_point = 0;
        const std::size_t length = sequence_length(utf8, code_point);
        if (length == 0) {
            append_escape(out, utf8.substr(0, 1));
            utf8.remove_prefix(1);
            continue;
        }
        if (code_point == U'\\' && kBackslashIsSeparator) {
            out += '\\';
        } else if (code_point == U'\\') {
            out += "\\\\";
        } else if (is_control(code_point)) {
            append_escape(out, utf8.substr(0, length));
        } else if (is_invisible_format(code_point)) {
            append_code_point(out, code_point);
        } else {
            out += utf8.substr(0, length);
        }
        utf8.remove_prefix(length);
    }
    return out;
}

}  // namespace cloakwing
