#pragma once
// URL-safe Base64 with "=" padding (RFC 4648, section 5), as Fernet tokens and keys use it.
// Decoding is strict: only the URL-safe alphabet, padding only at the end, and no stray bits,
// so every text has exactly one decoding and every decoding exactly one text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cloakwing::base64url {

// Appends the encoding of `bytes`; a length that is not a multiple of 3 ends with padding.
void encode_append(std::span<const std::uint8_t> bytes, std::string& out);
// Writes the encoding to `dest`, which must hold encoded_length(bytes.size()) + 1 characters
// (one for a terminator that is not part of the text); returns the length of the text.
std::size_t encode_to(std::span<const std::uint8_t> bytes, char* dest);
std::string encode(std::span<const std::uint8_t> bytes);

// Appends the decoding of `text`, which must be whole 4-character groups. Padding is only
// accepted when `is_final` says that no more text follows. Returns false on malformed text.
[[nodiscard]] bool decode_append(std::string_view text, bool is_final,
                                 std::vector<std::uint8_t>& out);
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

constexpr std::size_t encoded_length(std::uint64_t byte_count) {
    return 4 * ((byte_count + 2) / 3);
}

}  // namespace cloakwing::base64url
