#pragma once
// The bulk of URL-safe Base64: whole groups only, no padding. core/base64url handles the ends;
// the tests hold the AVX2 kernels to the scalar ones and a reference.

#include <cstddef>
#include <cstdint>

namespace cloakwing::base64url {

enum class Kernel {
    avx2,    // only where the processor has it
    scalar,  // everywhere
};
// AVX2 where this processor has it, scalar otherwise (chosen in kernel_choice.cpp).
Kernel fastest_kernel();

namespace kernels {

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

}  // namespace kernels
}  // namespace cloakwing::base64url
