/*
 * Judges passwords by walking their UTF-8 text one code point at a time. Both rules first pass
 * through check_password_text, so malformed text or a NUL is refused before length or content
 * counts. An empty password is usable as text and fails on its length instead.
 */
#include "core/password_rules.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "core/unicode/uppercase.h"

namespace cloakwing {
namespace {

// U8_NEXT moves i past what it has read, malformed or not, so the loop has no step of its own and
// still ends.
template <class Visit>
void for_each_code_point(std::string_view utf8, Visit visit) {
    const auto* text = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(text, i, length, c);  // a malformed sequence yields c < 0
        visit(c);
    }
}

// The gaps are the digits and letters: 15 + 7 + 6 + 4 characters remain. Space (32) and DEL (127)
// lie outside.
bool is_ascii_punctuation(UChar32 c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
}

}  // namespace

PasswordText check_password_text(std::string_view password) {
    bool malformed = false;
    bool nul = false;
    for_each_code_point(password, [&](UChar32 c) {
        malformed = malformed || c < 0;
        nul = nul || c == 0;
    });
    // Malformed text outranks a NUL when a password has both.
    if (malformed) return PasswordText::not_utf8;
    return nul ? PasswordText::holds_nul : PasswordText::usable;
}

std::size_t count_code_points(std::string_view utf8) {
    std::size_t count = 0;
    for_each_code_point(utf8, [&](UChar32) { ++count; });
    return count;
}

bool is_password_strong(std::string_view password_utf8) {
    if (check_password_text(password_utf8) != PasswordText::usable) return false;
    // Exactly eight, so a longer password fails too. "Passw0r!" passes, with P as its uppercase
    // letter.
    if (count_code_points(password_utf8) != kStrongPasswordLength) return false;
    bool has_uppercase = false;
    bool has_punctuation = false;
    for_each_code_point(password_utf8, [&](UChar32 c) {
        if (c < 0) return;
        // UCHAR_UPPERCASE, not the Lu category: capital Roman numerals and circled capitals
        // count, titlecase letters such as ǅ do not.
        has_uppercase = has_uppercase || is_uppercase(c);
        has_punctuation = has_punctuation || is_ascii_punctuation(c);
    });
    return has_uppercase && has_punctuation;
}

bool meets_decryption_minimum(std::string_view password_utf8) {
    return check_password_text(password_utf8) == PasswordText::usable &&
           count_code_points(password_utf8) >= kDecryptionMinimumLength;
}

}  // namespace cloakwing
