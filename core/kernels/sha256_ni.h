#pragma once
// SHA-256 on the processor's SHA instructions (SHA-NI), as inline pieces for the kernels that
// run it: the PBKDF2 chains in sha256_kernels.cpp and the one-pass cipher and MAC in
// core/kernels/cbc_hmac_kernel.cpp. x86 only: include it under `#if defined(__x86_64__)`, and
// call it only where cpu::has_sha_extensions().

#include <immintrin.h>

#include <cstdint>

#include "core/kernels/sha256_words.h"

#define CLOAKWING_SHA_NI_TARGET __attribute__((target("sha,sse4.1,ssse3")))
// A caller that interleaves other work with the rounds needs them in its own loop body.
#define CLOAKWING_SHA_NI_INLINE __attribute__((always_inline)) inline

namespace cloakwing::sha256::ni {

// The instructions keep the state as the word pairs ABEF and CDGH, not as A..H.
struct Registers {
    __m128i abef;
    __m128i cdgh;
};

CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE __m128i load_words(const std::uint32_t* words) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
}

CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE void store_words(__m128i value,
                                                                 std::uint32_t* words) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), value);
}

// From A..H order (words A-D in `dcba`, E-H in `hgfe`).
CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE Registers to_registers(__m128i dcba, __m128i hgfe) {
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    return {_mm_alignr_epi8(cdab, efgh, 8), _mm_blend_epi16(efgh, cdab, 0xF0)};
}

// Back to A..H order, which is also the order of the words of a chained block.
CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE void from_registers(const Registers& state,
                                                                    __m128i& dcba, __m128i& hgfe) {
    const __m128i feba = _mm_shuffle_epi32(state.abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(state.cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
}

CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE Registers load_state(const Sha256State& state) {
    return to_registers(load_words(&state[0]), load_words(&state[4]));
}

CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE void store_state(const Registers& registers,
                                                                 Sha256State& state) {
    __m128i low, high;
    from_registers(registers, low, high);
    store_words(low, &state[0]);
    store_words(high, &state[4]);
}

// A 64-byte message block read as big-endian words, in register order.
CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE void load_message(const std::uint8_t* bytes,
                                                                  __m128i (&message)[4]) {
    const __m128i big_endian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    for (int i = 0; i < 4; ++i) {
        message[i] = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i)), big_endian);
    }
}

// Rounds 4 * group to 4 * group + 3 of one block (group 0 to 15), with the message schedule
// carried along in `message`.
CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE void round_group(Registers& state,
                                                                 __m128i (&message)[4], int group) {
    const __m128i current = message[group % 4];
    __m128i words = _mm_add_epi32(
        current,
        _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * group)));
    state.cdgh = _mm_sha256rnds2_epu32(state.cdgh, state.abef, words);
    if (group >= 3 && group <= 14) {
        __m128i& next = message[(group + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(current, message[(group + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, current);
    }
    words = _mm_shuffle_epi32(words, 0x0E);
    state.abef = _mm_sha256rnds2_epu32(state.abef, state.cdgh, words);
    if (group >= 1 && group <= 12) {
        __m128i& previous = message[(group + 3) % 4];
        previous = _mm_sha256msg1_epu32(previous, current);
    }
}

// Adds the state from before the block, which ends it.
CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE void finish_block(Registers& state,
                                                                  const Registers& start) {
    state.abef = _mm_add_epi32(state.abef, start.abef);
    state.cdgh = _mm_add_epi32(state.cdgh, start.cdgh);
}

// The 64 rounds over message words already in register order (word 0 in the lowest lane).
CLOAKWING_SHA_NI_TARGET CLOAKWING_SHA_NI_INLINE void compress(Registers& state, __m128i m0,
                                                              __m128i m1, __m128i m2, __m128i m3) {
    const Registers start = state;
    __m128i message[4] = {m0, m1, m2, m3};
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) round_group(state, message, group);
    finish_block(state, start);
}

}  // namespace cloakwing::sha256::ni
