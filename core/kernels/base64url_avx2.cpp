// AVX2 kernels: 24 bytes become 32 characters (and back) per step, with the alphabet checked
// by two nibble lookups instead of a table per character. The scalar kernels do the tails.
#include "core/kernels/base64url_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define CLOAKWING_AVX2_TARGET __attribute__((target("avx2")))

namespace cloakwing::base64url::kernels {
namespace {

constexpr std::size_t kStepBytes = 24;
constexpr std::size_t kStepChars = 32;
// Encoding reads 16 bytes at offsets 0 and 12 of each step.
constexpr std::size_t kEncodeReadBytes = 28;
// Decoding stores a whole 32-byte register of which 24 bytes count: it runs while the output
// has room for the other 8, that is while 11 groups of text remain.
constexpr std::size_t kDecodeMinimumChars = 44;

CLOAKWING_AVX2_TARGET inline __m256i same_in_both_lanes(__m128i lane) {
    return _mm256_broadcastsi128_si256(lane);
}

// 24 bytes, 12 in each lane, to 32 sextets, one per byte.
CLOAKWING_AVX2_TARGET inline __m256i split_into_sextets(const std::uint8_t* bytes) {
    const __m256i loaded = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 12)), 1);
    // Each 32-bit word gets the bytes b1 b0 b2 b1 of its group...
    const __m256i spread = _mm256_shuffle_epi8(
        loaded,
        same_in_both_lanes(_mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10)));
    // ...and two multiplies shift the four sextets into bytes of their own.
    const __m256i first_and_third = _mm256_mulhi_epu16(
        _mm256_and_si256(spread, _mm256_set1_epi32(0x0fc0fc00)), _mm256_set1_epi32(0x04000040));
    const __m256i second_and_fourth = _mm256_mullo_epi16(
        _mm256_and_si256(spread, _mm256_set1_epi32(0x003f03f0)), _mm256_set1_epi32(0x01000010));
    return _mm256_or_si256(first_and_third, second_and_fourth);
}

// Sextets to characters: an offset per range, chosen by a small lookup.
CLOAKWING_AVX2_TARGET inline __m256i sextets_to_text(__m256i sextets) {
    // Range 0: A-Z (0..25), 1: a-z (26..51), 2..11: 0-9 (52..61), 12: "-" (62), 13: "_" (63).
    const __m256i offsets = same_in_both_lanes(
        _mm_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -17, 32, 0, 0));
    __m256i range = _mm256_subs_epu8(sextets, _mm256_set1_epi8(51));
    range = _mm256_sub_epi8(range, _mm256_cmpgt_epi8(sextets, _mm256_set1_epi8(25)));
    return _mm256_add_epi8(sextets, _mm256_shuffle_epi8(offsets, range));
}

// Characters to sextets; `invalid` collects a nonzero byte for anything outside the alphabet.
CLOAKWING_AVX2_TARGET inline __m256i text_to_sextets(__m256i text, __m256i& invalid) {
    const __m256i low_nibbles = _mm256_set1_epi8(0x0f);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), low_nibbles);
    const __m256i low = _mm256_and_si256(text, low_nibbles);
    // One bit per class of high nibble (2, 3, 4 and 6, 5, 7, the rest); a character is valid
    // when its low nibble is allowed in its class, that is when the two lookups share no bit.
    const __m256i class_of_high =
        same_in_both_lanes(_mm_setr_epi8(0x20, 0x20, 0x01, 0x02, 0x04, 0x08, 0x04, 0x10, 0x20, 0x20,
                                         0x20, 0x20, 0x20, 0x20, 0x20, 0x20));
    const __m256i refused_by_low =
        same_in_both_lanes(_mm_setr_epi8(0x25, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21,
                                         0x23, 0x3b, 0x3b, 0x3a, 0x3b, 0x33));
    invalid = _mm256_or_si256(invalid, _mm256_and_si256(_mm256_shuffle_epi8(class_of_high, high),
                                                        _mm256_shuffle_epi8(refused_by_low, low)));
    // The offset back to the sextet goes by high nibble, except for "_", which gets slot 13.
    const __m256i offsets = same_in_both_lanes(
        _mm_setr_epi8(0, 0, 17, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, -32, 0, 0));
    const __m256i is_underscore = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('_'));
    const __m256i slot =
        _mm256_xor_si256(high, _mm256_and_si256(is_underscore, _mm256_set1_epi8(0x08)));
    return _mm256_add_epi8(text, _mm256_shuffle_epi8(offsets, slot));
}

// 32 sextets to 24 bytes in the low 24 bytes of the register.
CLOAKWING_AVX2_TARGET inline __m256i join_sextets(__m256i sextets) {
    const __m256i pairs = _mm256_maddubs_epi16(sextets, _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i packed_lanes = _mm256_shuffle_epi8(
        groups,
        same_in_both_lanes(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)));
    return _mm256_permutevar8x32_epi32(packed_lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}

}  // namespace

CLOAKWING_AVX2_TARGET void encode_groups_avx2(const std::uint8_t* bytes, std::size_t count,
                                              char* text) {
    std::size_t at = 0;
    for (; at + kEncodeReadBytes <= count; at += kStepBytes, text += kStepChars) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(text),
                            sextets_to_text(split_into_sextets(bytes + at)));
    }
    encode_groups_scalar(bytes + at, count - at, text);
}

CLOAKWING_AVX2_TARGET bool decode_groups_avx2(const char* text, std::size_t length,
                                              std::uint8_t* bytes) {
    __m256i invalid = _mm256_setzero_si256();
    std::size_t at = 0;
    for (; at + kDecodeMinimumChars <= length; at += kStepChars, bytes += kStepBytes) {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes),
                            join_sextets(text_to_sextets(chars, invalid)));
    }
    const bool bulk_valid = _mm256_testz_si256(invalid, invalid) != 0;
    return decode_groups_scalar(text + at, length - at, bytes) && bulk_valid;
}

}  // namespace cloakwing::base64url::kernels

#else

#include "core/base/check.h"

namespace cloakwing::base64url::kernels {

// Off x86 there is no AVX2: asking for it is a fault in the caller, which should have gone
// by fastest_kernel(). Kept so that every build links the same names.
void encode_groups_avx2(const std::uint8_t*, std::size_t, char*) {
    precondition_failed("the AVX2 Base64 kernel off x86", __FILE__, __LINE__);
}
bool decode_groups_avx2(const char*, std::size_t, std::uint8_t*) {
    precondition_failed("the AVX2 Base64 kernel off x86", __FILE__, __LINE__);
}

}  // namespace cloakwing::base64url::kernels

#endif
