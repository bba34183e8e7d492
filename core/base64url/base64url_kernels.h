#pragma once
// The bulk of URL-safe Base64: whole groups only, no padding. base64url.cpp handles the ends
// and picks a kernel; the tests hold the kernels against each other and a reference.

#include <cstddef>
#include <cstdint>

namespace cloakwing::base64url::kernels {

// `count` must be a multiple of 3 (checked: the AVX2 kernels end in these); writes
// count / 3 * 4 characters.
void encode_groups_scalar(const std::uint8_t* bytes, std::size_t count, char* text);
// `length` must be a multiple of 4; writes length / 4 * 3 bytes. False if any character is
// outside the alphabet ("=" included); what was written is then meaningless.
[[nodiscard]] bool decode_groups_scalar(const char* text, std::size_t length, std::uint8_t* bytes);

// The same with AVX2; only for processors that have it.
void encode_groups_avx2(const std::uint8_t* bytes, std::size_t count, char* text);
[[nodiscard]] bool decode_groups_avx2(const char* text, std::size_t length, std::uint8_t* bytes);

// The 6-bit value of each character, -1 for anything outside the alphabet.
int sextet(char c);

}  // namespace cloakwing::base64url::kernels
