/*
 * Chains SHA-256 block compressions into the HMAC rounds of PBKDF2, with the state held as
 * big-endian words and converted to or from bytes only at the edges. hmac_pads turns the key block
 * into an inner and an outer start state. Each round then costs two compressions: the previous
 * digest from the inner state, and that result from the outer one, XORed into a running sum. The
 * Kernel argument picks OpenSSL or the x86 SHA instructions; both take and give the same word
 * order, so their results are interchangeable.
 */
#include "core/keys/pbkdf2_kernels.h"

// SHA256_Transform is deprecated in OpenSSL 3 but still the library's raw block function, and
// the raw block function is the whole point here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <utility>

#include "core/base/check.h"
#include "core/base/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
// Left undefined on other processors, where #if reads it as 0 and the stubs further down take the
// kernel's place.
#define CLOAKWING_HAS_SHA_KERNEL 1
#endif

namespace cloakwing::pbkdf2 {
namespace {

// Every chained block is a 32-byte digest after a 64-byte key block: the rest of the block
// is the same fixed padding each time.
constexpr std::uint32_t kPaddingStart = 0x80000000;
// SHA-256 padding states the length of the whole message, so the 64 key bytes already compressed
// into the pad state count too: 96 bytes, 768 bits.
constexpr std::uint32_t kChainedMessageBits = (64 + 32) * 8;
constexpr std::size_t kDigestWords = 8;
constexpr std::size_t kLengthWord = 15;

// Words 9 to 14 keep the zeros of the initialiser. Word 14 is the upper half of the 64-bit length,
// which stays zero for 768 bits.
Sha256Block chained_block(const Sha256State& digest) {
    Sha256Block block{};
    for (std::size_t i = 0; i < kDigestWords; ++i) block[i] = digest[i];
    block[kDigestWords] = kPaddingStart;
    block[kLengthWord] = kChainedMessageBits;
    return block;
}

// OpenSSL's block function wants bytes and its own context; both are reused for every block
// and wiped once at the end, since they hold password-derived state.
class OpensslCompressor {
  public:
    OpensslCompressor() = default;
    OpensslCompressor(const OpensslCompressor&) = delete;
    OpensslCompressor& operator=(const OpensslCompressor&) = delete;
    ~OpensslCompressor() {
        // OPENSSL_cleanse and not memset, which a compiler may drop for an object that is about to
        // die.
        OPENSSL_cleanse(bytes_, sizeof bytes_);
        OPENSSL_cleanse(&context_, sizeof context_);
    }

    void compress(Sha256State& state, const Sha256Block& block) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            for (std::size_t b = 0; b < 4; ++b) {
                // Most significant byte first, as SHA-256 reads its input: the word 0x80000000
                // becomes the bytes 80 00 00 00.
                bytes_[4 * i + b] = static_cast<std::uint8_t>(block[i] >> (24 - 8 * b));
            }
        }
        // The context serves only to carry the eight state words in and out. Its length counter
        // and buffer play no part in a raw block, so no init or final call is needed.
        for (std::size_t i = 0; i < state.size(); ++i) context_.h[i] = state[i];
        SHA256_Transform(&context_, bytes_);
        for (std::size_t i = 0; i < state.size(); ++i) state[i] = context_.h[i];
    }

  private:
    SHA256_CTX context_{};
    std::uint8_t bytes_[64] = {};
};

// u is the last U already computed and sum what has been gathered so far, so each round adds the
// next U. With u = sum = U1 and one round, sum ends as U1 ^ U2; with zero rounds it is unchanged.
// u is taken by value, so a caller may pass the same object for both.
void chain_rounds_openssl(const Sha256State& inner_pad, const Sha256State& outer_pad, Sha256State u,
                          Sha256State& sum, std::uint64_t rounds) {
    OpensslCompressor compressor;
    for (std::uint64_t round = 0; round < rounds; ++round) {
        Sha256State inner = inner_pad;
        compressor.compress(inner, chained_block(u));
        u = outer_pad;
        compressor.compress(u, chained_block(inner));
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] ^= u[i];
    }
    OPENSSL_cleanse(u.data(), sizeof u);
}

#if CLOAKWING_HAS_SHA_KERNEL

#define CLOAKWING_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// The instructions keep the state as the word pairs ABEF and CDGH, not as A..H.
struct ShaRegisters {
    __m128i abef;
    __m128i cdgh;
};

// Names list the highest lane first, so a plain load of A, B, C, D is dcba. The shuffles give CDAB
// and EFGH; the align then joins AB to EF, and the blend joins CD to GH.
CLOAKWING_SHA_TARGET inline ShaRegisters to_registers(__m128i dcba, __m128i hgfe) {
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    return {_mm_alignr_epi8(cdab, efgh, 8), _mm_blend_epi16(efgh, cdab, 0xF0)};
}

// Back to A..H order, which is also the order of the words of the next chained block.
CLOAKWING_SHA_TARGET inline void from_registers(const ShaRegisters& state, __m128i& dcba,
                                                __m128i& hgfe) {
    // The inverse of to_registers: the shuffles give FEBA and DCHG, whose low halves blend and
    // align into DCBA and HGFE with the high ones.
    const __m128i feba = _mm_shuffle_epi32(state.abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(state.cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
}

// The 64 rounds over message words already in register order (word 0 in the lowest lane).
CLOAKWING_SHA_TARGET inline void compress_registers(ShaRegisters& state, __m128i m0, __m128i m1,
                                                    __m128i m2, __m128i m3) {
    const ShaRegisters start = state;
    __m128i message[4] = {m0, m1, m2, m3};
#pragma GCC unroll 16
    // Each group does four rounds. message is a ring of the last 16 schedule words, four to a
    // register, so group 5 reads message[1], which by then holds words 20 to 23.
    for (int group = 0; group < 16; ++group) {
        const __m128i current = message[group % 4];
        // This is an aligned load, so the constants table must start on a 16-byte boundary; each
        // group steps exactly 16 bytes.
        __m128i words = _mm_add_epi32(
            current,
            _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * group)));
        // Two rounds turn the old ABEF into the new CDGH, so the instruction returns only the new
        // ABEF. It lands in the variable named cdgh, and the second call below swaps the roles
        // back, so the names are true again after each group.
        state.cdgh = _mm_sha256rnds2_epu32(state.cdgh, state.abef, words);
        // Finishes the four words of the next group: the align adds the words seven places back,
        // msg2 the sigma1 terms. Groups 0 to 3 use the block itself, so the first words made are
        // 16 to 19, in group 3, and the last are 60 to 63, in group 14.
        if (group >= 3 && group <= 14) {
            __m128i& next = message[(group + 1) % 4];
            next = _mm_add_epi32(next, _mm_alignr_epi8(current, message[(group + 3) % 4], 4));
            next = _mm_sha256msg2_epu32(next, current);
        }
        // The instruction reads only the two low lanes, so the upper two words move down for
        // rounds three and four.
        words = _mm_shuffle_epi32(words, 0x0E);
        state.abef = _mm_sha256rnds2_epu32(state.abef, state.cdgh, words);
        // Starts the words needed three groups later by adding the sigma0 terms to the words 16
        // places back. It must follow the step above, which still reads this register unaltered.
        // Group 12 prepares the last group, 15.
        if (group >= 1 && group <= 12) {
            __m128i& previous = message[(group + 3) % 4];
            previous = _mm_sha256msg1_epu32(previous, current);
        }
    }
    // SHA-256 adds the state from before the block to the result; the next block must start from
    // that sum.
    state.abef = _mm_add_epi32(state.abef, start.abef);
    state.cdgh = _mm_add_epi32(state.cdgh, start.cdgh);
}

CLOAKWING_SHA_TARGET inline __m128i load_words(const std::uint32_t* words) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
}

CLOAKWING_SHA_TARGET inline void store_words(__m128i value, std::uint32_t* words) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), value);
}

CLOAKWING_SHA_TARGET void compress_sha_extensions(Sha256State& state, const Sha256Block& block) {
    ShaRegisters registers = to_registers(load_words(&state[0]), load_words(&state[4]));
    compress_registers(registers, load_words(&block[0]), load_words(&block[4]),
                       load_words(&block[8]), load_words(&block[12]));
    __m128i low, high;
    from_registers(registers, low, high);
    store_words(low, &state[0]);
    store_words(high, &state[4]);
}

// What every round starts from: the padding of a one-block message after a digest, and the
// two HMAC pad states, loaded once into registers.
struct PadRegisters {
    __m128i padding_low, padding_high;
    ShaRegisters inner_start, outer_start;
};

CLOAKWING_SHA_TARGET PadRegisters pad_registers(const Sha256State& inner_pad,
                                                const Sha256State& outer_pad) {
    // Only words 8 to 15 are used, and these are the same for every digest, so an empty one will
    // do.
    const Sha256Block padding = chained_block({});
    return {load_words(&padding[8]), load_words(&padding[12]),
            to_registers(load_words(&inner_pad[0]), load_words(&inner_pad[4])),
            to_registers(load_words(&outer_pad[0]), load_words(&outer_pad[4]))};
}

CLOAKWING_SHA_TARGET void chain_rounds_sha_extensions(const Sha256State& inner_pad,
                                                      const Sha256State& outer_pad, Sha256State u,
                                                      Sha256State& sum, std::uint64_t rounds) {
    const PadRegisters pads = pad_registers(inner_pad, outer_pad);
    __m128i u_low = load_words(&u[0]);
    __m128i u_high = load_words(&u[4]);
    __m128i sum_low = load_words(&sum[0]);
    __m128i sum_high = load_words(&sum[4]);
    for (std::uint64_t round = 0; round < rounds; ++round) {
        ShaRegisters inner = pads.inner_start;
        // The digest words go straight in as the first half of the block, with no byte swap or
        // trip through a Sha256Block between compressions.
        compress_registers(inner, u_low, u_high, pads.padding_low, pads.padding_high);
        __m128i inner_low, inner_high;
        from_registers(inner, inner_low, inner_high);
        ShaRegisters outer = pads.outer_start;
        compress_registers(outer, inner_low, inner_high, pads.padding_low, pads.padding_high);
        from_registers(outer, u_low, u_high);
        sum_low = _mm_xor_si128(sum_low, u_low);
        sum_high = _mm_xor_si128(sum_high, u_high);
    }
    store_words(sum_low, &sum[0]);
    store_words(sum_high, &sum[4]);
}

// One chain's U and running sum, in the register order of the digest words.
struct ChainWords {
    __m128i u_low, u_high, sum_low, sum_high;
};

CLOAKWING_SHA_TARGET void chain_round_pairs_sha_extensions(const Sha256State& inner_pad,
                                                           const Sha256State& outer_pad,
                                                           ChainPair& sums, std::uint64_t rounds) {
    const PadRegisters pads = pad_registers(inner_pad, outer_pad);
    ChainWords a{load_words(&sums[0][0]), load_words(&sums[0][4]), {}, {}};
    ChainWords b{load_words(&sums[1][0]), load_words(&sums[1][4]), {}, {}};
    // On entry each sum holds its chain's latest U alone, which is both the input of the next
    // round and the first term of the sum.
    a.sum_low = a.u_low;
    a.sum_high = a.u_high;
    b.sum_low = b.u_low;
    b.sum_high = b.u_high;
    // Each compression is one long chain of dependent instructions: written side by side, the
    // processor fills the gaps of one with the other.
    for (std::uint64_t round = 0; round < rounds; ++round) {
        ShaRegisters inner_a = pads.inner_start;
        ShaRegisters inner_b = pads.inner_start;
        compress_registers(inner_a, a.u_low, a.u_high, pads.padding_low, pads.padding_high);
        compress_registers(inner_b, b.u_low, b.u_high, pads.padding_low, pads.padding_high);
        __m128i inner_a_low, inner_a_high, inner_b_low, inner_b_high;
        from_registers(inner_a, inner_a_low, inner_a_high);
        from_registers(inner_b, inner_b_low, inner_b_high);
        ShaRegisters outer_a = pads.outer_start;
        ShaRegisters outer_b = pads.outer_start;
        compress_registers(outer_a, inner_a_low, inner_a_high, pads.padding_low, pads.padding_high);
        compress_registers(outer_b, inner_b_low, inner_b_high, pads.padding_low, pads.padding_high);
        from_registers(outer_a, a.u_low, a.u_high);
        from_registers(outer_b, b.u_low, b.u_high);
        a.sum_low = _mm_xor_si128(a.sum_low, a.u_low);
        a.sum_high = _mm_xor_si128(a.sum_high, a.u_high);
        b.sum_low = _mm_xor_si128(b.sum_low, b.u_low);
        b.sum_high = _mm_xor_si128(b.sum_high, b.u_high);
    }
    store_words(a.sum_low, &sums[0][0]);
    store_words(a.sum_high, &sums[0][4]);
    store_words(b.sum_low, &sums[1][0]);
    store_words(b.sum_high, &sums[1][4]);
}

#else

// Off x86 there are no SHA instructions: asking for them is a fault in the caller.
[[noreturn]] void sha_extensions_unavailable() {
    precondition_failed("the SHA extensions kernel off x86", __FILE__, __LINE__);
}
// These stubs keep the signatures of the real kernels, so the dispatching functions below compile
// without a platform test of their own.
void compress_sha_extensions(Sha256State&, const Sha256Block&) { sha_extensions_unavailable(); }
void chain_rounds_sha_extensions(const Sha256State&, const Sha256State&, Sha256State, Sha256State&,
                                 std::uint64_t) {
    sha_extensions_unavailable();
}
void chain_round_pairs_sha_extensions(const Sha256State&, const Sha256State&, ChainPair&,
                                      std::uint64_t) {
    sha_extensions_unavailable();
}

#endif

}  // namespace

Kernel fastest_kernel() {
#if CLOAKWING_HAS_SHA_KERNEL
    // Compiling for x86-64 does not mean that the processor has these instructions, so it is asked
    // at run time.
    if (cpu::has_sha_extensions()) return Kernel::sha_extensions;
#endif
    return Kernel::openssl;
}

// The caller must pass sha_extensions only where the processor has them. The OpenSSL path builds
// and wipes a context for each call, which the chain functions avoid by keeping one for all
// rounds.
void compress(Sha256State& state, const Sha256Block& block, Kernel kernel) {
    if (kernel == Kernel::sha_extensions) return compress_sha_extensions(state, block);
    OpensslCompressor().compress(state, block);
}

// Reads exactly 64 bytes, the first of each four into the top of the word: 61 62 63 80 becomes
// 0x61626380.
Sha256Block block_of(const std::uint8_t* bytes) {
    Sha256Block words{};
    for (std::size_t i = 0; i < 4 * words.size(); ++i) {
        words[i / 4] |= std::uint32_t{bytes[i]} << (24 - 8 * (i % 4));
    }
    return words;
}

Sha256State state_of(const std::uint8_t* digest) {
    Sha256State words{};
    for (std::size_t i = 0; i < 4 * words.size(); ++i) {
        words[i / 4] |= std::uint32_t{digest[i]} << (24 - 8 * (i % 4));
    }
    return words;
}

void write_digest(const Sha256State& state, std::uint8_t* digest) {
    for (std::size_t i = 0; i < 4 * state.size(); ++i) {
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    }
}

// The key block may hold at most 64 bytes; HMAC hashes longer keys first, which is not done here.
// Shorter ones are filled up with zeros. A key byte 0x61 enters the inner block as 0x57 and the
// outer one as 0x3d.
HmacPads hmac_pads(std::span<const std::uint8_t> key_block, Kernel kernel) {
    constexpr std::uint8_t kInnerPadByte = 0x36;
    constexpr std::uint8_t kOuterPadByte = 0x5c;
    std::array<std::uint8_t, 64> padded{};
    std::copy(key_block.begin(), key_block.end(), padded.begin());
    HmacPads pads{kSha256InitialState, kSha256InitialState};
    for (auto [state, pad] :
         {std::pair{&pads.inner, kInnerPadByte}, {&pads.outer, kOuterPadByte}}) {
        std::array<std::uint8_t, 64> block{};
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = padded[i] ^ pad;
        Sha256Block words = block_of(block.data());
        compress(*state, words, kernel);
        OPENSSL_cleanse(block.data(), block.size());
        OPENSSL_cleanse(words.data(), sizeof words);
    }
    OPENSSL_cleanse(padded.data(), padded.size());
    return pads;
}

void chain_rounds(const Sha256State& inner_pad, const Sha256State& outer_pad, Sha256State u,
                  Sha256State& sum, std::uint64_t rounds, Kernel kernel) {
    if (kernel == Kernel::sha_extensions) {
        return chain_rounds_sha_extensions(inner_pad, outer_pad, u, sum, rounds);
    }
    chain_rounds_openssl(inner_pad, outer_pad, u, sum, rounds);
}

void chain_round_pairs(const Sha256State& inner_pad, const Sha256State& outer_pad, ChainPair& sums,
                       std::uint64_t rounds, Kernel kernel) {
    if (kernel == Kernel::sha_extensions) {
        return chain_round_pairs_sha_extensions(inner_pad, outer_pad, sums, rounds);
    }
    // Passing sum twice works because chain_rounds copies its starting U before the sum changes.
    // The chains run one after the other here, with the same results as side by side.
    for (Sha256State& sum : sums) chain_rounds(inner_pad, outer_pad, sum, sum, rounds, kernel);
}

}  // namespace cloakwing::pbkdf2
