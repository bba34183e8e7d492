/*
 * Compresses SHA-256 blocks and runs PBKDF2-style HMAC chains, each through either OpenSSL's block
 * function or the processor's SHA instructions. The public functions at the end dispatch on the
 * `Kernel` the caller passes and do not check that the processor supports it. A chain starts from
 * the two pad states that `hmac_pads` derives from the key; each round then hashes the previous
 * value under the inner state, hashes that digest under the outer state, and xors the result into
 * a running sum. States and blocks are held as big-endian words, so digests pass from one
 * compression to the next without going through bytes, except inside the OpenSSL path.
 */
#include "core/kernels/sha256_kernels.h"

// SHA256_Transform is deprecated in OpenSSL 3 but still the library's raw block function, and
// the raw block function is the whole point here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <utility>

#include "core/base/check.h"
#include "core/kernels/cpu_features.h"

#if defined(__x86_64__)
#include "core/kernels/sha256_ni.h"
#define CLOAKWING_HAS_SHA_KERNEL 1
#endif

namespace cloakwing::sha256 {
namespace {

// Every chained block is a 32-byte digest after a 64-byte key block: the rest of the block
// is the same fixed padding each time.
constexpr std::uint32_t kPaddingStart = 0x80000000;
// The length counts the pad block already absorbed into the starting state: 96 bytes, so 768 bits.
// That fits in the last word, and word 14, the upper half of the 64-bit length, stays zero.
constexpr std::uint32_t kChainedMessageBits = (64 + 32) * 8;
constexpr std::size_t kDigestWords = 8;
constexpr std::size_t kLengthWord = 15;

// Words 0 to 7 carry the digest, word 8 the single padding bit, words 9 to 14 zeros and word 15
// the length. The result is right only as the second block of a message, after exactly one 64-byte
// block.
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
    // With copying ruled out, the state stays in one object and the destructor's wipe covers it.
    OpensslCompressor(const OpensslCompressor&) = delete;
    OpensslCompressor& operator=(const OpensslCompressor&) = delete;
    ~OpensslCompressor() {
        OPENSSL_cleanse(bytes_, sizeof bytes_);
        OPENSSL_cleanse(&context_, sizeof context_);
    }

    // `state` is both input and output. The words are written out big-endian, as SHA-256 reads
    // them: 0x80000000 becomes the bytes 80 00 00 00.
    void compress(Sha256State& state, const Sha256Block& block) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            for (std::size_t b = 0; b < 4; ++b) {
                bytes_[4 * i + b] = static_cast<std::uint8_t>(block[i] >> (24 - 8 * b));
            }
        }
        // The chaining words are replaced on each call, so the context needs no SHA256_Init; the
        // raw transform does not use its length and buffer fields.
        for (std::size_t i = 0; i < state.size(); ++i) context_.h[i] = state[i];
        SHA256_Transform(&context_, bytes_);
        for (std::size_t i = 0; i < state.size(); ++i) state[i] = context_.h[i];
    }

  private:
    SHA256_CTX context_{};
    std::uint8_t bytes_[64] = {};
};

void chain_rounds_openssl(const Sha256State& inner_pad, const Sha256State& outer_pad, Sha256State u,
                          Sha256State& sum, std::uint64_t rounds) {
    OpensslCompressor compressor;
    for (std::uint64_t round = 0; round < rounds; ++round) {
        // Starting from a copy of the pad state saves compressing the 64-byte pad block again: a
        // round costs two compressions instead of four.
        Sha256State inner = inner_pad;
        compressor.compress(inner, chained_block(u));
        // `u` can be overwritten here because the inner hash has already absorbed it.
        u = outer_pad;
        compressor.compress(u, chained_block(inner));
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] ^= u[i];
    }
    // `u` is this function's own copy, so wiping it leaves the caller's value alone.
    OPENSSL_cleanse(u.data(), sizeof u);
}

#if CLOAKWING_HAS_SHA_KERNEL

using ni::Registers;

CLOAKWING_SHA_NI_TARGET void compress_sha_extensions(Sha256State& state, const Sha256Block& block) {
    Registers registers = ni::load_state(state);
    ni::compress(registers, ni::load_words(&block[0]), ni::load_words(&block[4]),
                 ni::load_words(&block[8]), ni::load_words(&block[12]));
    ni::store_state(registers, state);
}

// What every round starts from: the padding of a one-block message after a digest, and the
// two HMAC pad states, loaded once into registers.
struct PadRegisters {
    __m128i padding_low, padding_high;
    Registers inner_start, outer_start;
};

CLOAKWING_SHA_NI_TARGET PadRegisters pad_registers(const Sha256State& inner_pad,
                                                   const Sha256State& outer_pad) {
    // The zero digest is a placeholder: only words 8 to 15, the padding half, are loaded from this
    // block.
    const Sha256Block padding = chained_block({});
    return {ni::load_words(&padding[8]), ni::load_words(&padding[12]), ni::load_state(inner_pad),
            ni::load_state(outer_pad)};
}

CLOAKWING_SHA_NI_TARGET void chain_rounds_sha_extensions(const Sha256State& inner_pad,
                                                         const Sha256State& outer_pad,
                                                         Sha256State u, Sha256State& sum,
                                                         std::uint64_t rounds) {
    const PadRegisters pads = pad_registers(inner_pad, outer_pad);
    __m128i u_low = ni::load_words(&u[0]);
    __m128i u_high = ni::load_words(&u[4]);
    __m128i sum_low = ni::load_words(&sum[0]);
    __m128i sum_high = ni::load_words(&sum[4]);
    for (std::uint64_t round = 0; round < rounds; ++round) {
        Registers inner = pads.inner_start;
        ni::compress(inner, u_low, u_high, pads.padding_low, pads.padding_high);
        __m128i inner_low, inner_high;
        // The SHA instructions keep the state in a different word order from the digest, so it has
        // to be rearranged before it can serve as message words for the outer hash.
        ni::from_registers(inner, inner_low, inner_high);
        Registers outer = pads.outer_start;
        ni::compress(outer, inner_low, inner_high, pads.padding_low, pads.padding_high);
        ni::from_registers(outer, u_low, u_high);
        sum_low = _mm_xor_si128(sum_low, u_low);
        sum_high = _mm_xor_si128(sum_high, u_high);
    }
    // The sum stays in registers for the whole loop and reaches memory only here.
    ni::store_words(sum_low, &sum[0]);
    ni::store_words(sum_high, &sum[4]);
}

// One chain's U and running sum, in the register order of the digest words.
struct ChainWords {
    __m128i u_low, u_high, sum_low, sum_high;
};

CLOAKWING_SHA_NI_TARGET void chain_round_pairs_sha_extensions(const Sha256State& inner_pad,
                                                              const Sha256State& outer_pad,
                                                              ChainPair& sums,
                                                              std::uint64_t rounds) {
    const PadRegisters pads = pad_registers(inner_pad, outer_pad);
    ChainWords a{ni::load_words(&sums[0][0]), ni::load_words(&sums[0][4]), {}, {}};
    ChainWords b{ni::load_words(&sums[1][0]), ni::load_words(&sums[1][4]), {}, {}};
    // Each chain's first U is also the first term of its sum, so `sums` arrives holding the first
    // U values and leaves holding the totals.
    a.sum_low = a.u_low;
    a.sum_high = a.u_high;
    b.sum_low = b.u_low;
    b.sum_high = b.u_high;
    // Each compression is one long chain of dependent instructions: written side by side, the
    // processor fills the gaps of one with the other.
    for (std::uint64_t round = 0; round < rounds; ++round) {
        // Both chains start from the same pad states, so a pair must share one HMAC key; only
        // their U values differ.
        Registers inner_a = pads.inner_start;
        Registers inner_b = pads.inner_start;
        ni::compress(inner_a, a.u_low, a.u_high, pads.padding_low, pads.padding_high);
        ni::compress(inner_b, b.u_low, b.u_high, pads.padding_low, pads.padding_high);
        __m128i inner_a_low, inner_a_high, inner_b_low, inner_b_high;
        ni::from_registers(inner_a, inner_a_low, inner_a_high);
        ni::from_registers(inner_b, inner_b_low, inner_b_high);
        Registers outer_a = pads.outer_start;
        Registers outer_b = pads.outer_start;
        ni::compress(outer_a, inner_a_low, inner_a_high, pads.padding_low, pads.padding_high);
        ni::compress(outer_b, inner_b_low, inner_b_high, pads.padding_low, pads.padding_high);
        ni::from_registers(outer_a, a.u_low, a.u_high);
        ni::from_registers(outer_b, b.u_low, b.u_high);
        a.sum_low = _mm_xor_si128(a.sum_low, a.u_low);
        a.sum_high = _mm_xor_si128(a.sum_high, a.u_high);
        b.sum_low = _mm_xor_si128(b.sum_low, b.u_low);
        b.sum_high = _mm_xor_si128(b.sum_high, b.u_high);
    }
    ni::store_words(a.sum_low, &sums[0][0]);
    ni::store_words(a.sum_high, &sums[0][4]);
    ni::store_words(b.sum_low, &sums[1][0]);
    ni::store_words(b.sum_high, &sums[1][4]);
}

#else

// Off x86 there are no SHA instructions: asking for them is a fault in the caller.
[[noreturn]] void sha_extensions_unavailable() {
    precondition_failed("the SHA extensions kernel off x86", __FILE__, __LINE__);
}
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

void compress(Sha256State& state, const Sha256Block& block, Kernel kernel) {
    if (kernel == Kernel::sha_extensions) return compress_sha_extensions(state, block);
    // The temporary wipes its buffers at the end of this statement. A chain keeps one compressor
    // for all its rounds instead, and so wipes once.
    OpensslCompressor().compress(state, block);
}

// Reads exactly 64 bytes, at any alignment. Byte 5, for example, lands in word 1 shifted left by
// 16.
Sha256Block block_of(const std::uint8_t* bytes) {
    Sha256Block words{};
    for (std::size_t i = 0; i < 4 * words.size(); ++i) {
        words[i / 4] |= std::uint32_t{bytes[i]} << (24 - 8 * (i % 4));
    }
    return words;
}

// The inverse of `write_digest`; reads exactly 32 bytes.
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

// Precomputes the SHA-256 states after the inner and outer pad blocks, which depend on the key
// alone. `key_block` must hold at most 64 bytes; a shorter key is filled up with zeros, as HMAC
// prescribes.
HmacPads hmac_pads(std::span<const std::uint8_t> key_block, Kernel kernel) {
    constexpr std::uint8_t kInnerPadByte = 0x36;
    constexpr std::uint8_t kOuterPadByte = 0x5c;
    std::array<std::uint8_t, 64> padded{};
    std::copy(key_block.begin(), key_block.end(), padded.begin());
    HmacPads pads{kSha256InitialState, kSha256InitialState};
    // The pairs hold pointers because the loop works on a copy of each pair; the compression must
    // still reach `pads`.
    for (auto [state, pad] :
         {std::pair{&pads.inner, kInnerPadByte}, {&pads.outer, kOuterPadByte}}) {
        std::array<std::uint8_t, 64> block{};
        // A key byte of 0x0b becomes 0x3d in the inner block and 0x57 in the outer one.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = padded[i] ^ pad;
        Sha256Block words = block_of(block.data());
        compress(*state, words, kernel);
        // Either pad block gives the key back with one xor, so both its byte and word forms are
        // wiped on each pass.
        OPENSSL_cleanse(block.data(), block.size());
        OPENSSL_cleanse(words.data(), sizeof words);
    }
    OPENSSL_cleanse(padded.data(), padded.size());
    return pads;
}

// The starting `u` is not added to `sum`; the caller must have put it there if it counts. For
// PBKDF2 with 1000 iterations, `u` and `sum` both start as the first HMAC and `rounds` is 999.
// Zero rounds leave `sum` as it was.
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
    // Passing `sum` twice works because `u` is taken by value: the chain starts from a copy while
    // the original accumulates. The two chains run one after the other here, with the same result
    // as the interleaved form.
    for (Sha256State& sum : sums) chain_rounds(inner_pad, outer_pad, sum, sum, rounds, kernel);
}

}  // namespace cloakwing::sha256
