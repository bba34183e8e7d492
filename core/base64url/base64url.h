#pragma once
// core/base64url: URL-safe Base64, the strict codec over the kernels of core/kernels. Uses
// core/base and core/kernels.
//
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

#include "core/kernels/base64url_kernels.h"

namespace cloakwing::base64url {


// Whether the text may end with a padded group, that is, whether it is the last of the text.
enum class Padding { refused, allowed_at_end };

constexpr std::size_t encoded_length(std::uint64_t byte_count) {
    return 4 * ((byte_count + 2) / 3);
}
// Room that decoding `text_length` characters needs.
constexpr std::size_t decoded_capacity(std::size_t text_length) { return text_length / 4 * 3; }

// Writes the encoding to `dest`, which must hold encoded_length(bytes.size()) characters;
// returns that length. A length that is not a multiple of 3 ends with padding.
std::size_t encode_to(std::span<const std::uint8_t> bytes, char* dest);
std::size_t encode_to(std::span<const std::uint8_t> bytes, char* dest, Kernel kernel);
// Appends the encoding of `bytes`.
void encode_append(std::span<const std::uint8_t> bytes, std::string& out);
std::string encode(std::span<const std::uint8_t> bytes);

// Decodes `text`, which must be whole 4-character groups, into `dest`, which must hold
// decoded_capacity(text.size()) bytes; returns the number of bytes, nothing on malformed text.
std::optional<std::size_t> decode_to(std::string_view text, Padding padding, std::uint8_t* dest);
std::optional<std::size_t> decode_to(std::string_view text, Padding padding, std::uint8_t* dest,
                                     Kernel kernel);
// Appends the decoding of `text`; false on malformed text, which leaves `out` as it was.
[[nodiscard]] bool decode_append(std::string_view text, Padding padding,
                                 std::vector<std::uint8_t>& out);
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace cloakwing::base64url
