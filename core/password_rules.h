#pragma once
// The two password rules. Both count Unicode code points, never bytes, and look at the
// password exactly as typed: nothing is trimmed.

#include <cstddef>
#include <string_view>

namespace cloakwing {

constexpr std::size_t kStrongPasswordLength = 8;

// Whether a password can be text at all. The window hands over UTF-8 only, so a password in
// any other encoding could never be typed there again; a NUL ends the text in many programs.
// Both rules below refuse what is not usable.
enum class PasswordText { usable, not_utf8, holds_nul };
PasswordText check_password_text(std::string_view password);
constexpr std::size_t kDecryptionMinimumLength = 4;

// The rule for encrypting: exactly 8 characters, at least one with the Unicode Uppercase
// property, and at least one of the 32 ASCII punctuation characters.
bool is_password_strong(std::string_view password_utf8);

// The rule for decrypting: at least 4 characters, nothing else. Whether the password is the
// right one shows only when the file's HMAC is checked.
bool meets_decryption_minimum(std::string_view password_utf8);

// Code points in UTF-8 text; each malformed byte counts as one.
std::size_t count_code_points(std::string_view utf8);

}  // namespace cloakwing
