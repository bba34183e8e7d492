/*
 * Encrypts whole blocks with AES-128-CBC and, in the same pass, computes HMAC-SHA256 over a header
 * and the ciphertext. The constructor sets up the keys and signs the header, encrypt() may then be
 * called repeatedly, and finish_mac() closes the hash once at the end. Between calls chain_
 * carries the last cipher block, inner_ the running hash and waiting_ the signed bytes that do not
 * yet fill a SHA block. Signing trails encryption by one step, since a block can be hashed only
 * after it is written. Padding the plaintext is left to the caller.
 */
#include "core/fernet/cbc_hmac_kernel.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "core/base/check.h"
#include "core/base/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define CLOAKWING_HAS_CBC_HMAC_KERNEL 1
#endif

namespace cloakwing {
namespace {

constexpr std::size_t kShaBlock = 64;
// Plaintext goes through in steps this large: the step just encrypted is signed while the
// next one is encrypted, and both stay in the cache.
constexpr std::size_t kStep = 4096;
// A full step is 256 cipher blocks or 64 SHA blocks, the four to one ratio at which
// encrypt_and_compress() pairs them.
static_assert(kStep % kShaBlock == 0 && kStep % CbcHmacKernel::kBlock == 0);

void compress_bytes(pbkdf2::Sha256State& state, const std::uint8_t* bytes) {
    pbkdf2::compress(state, pbkdf2::block_of(bytes), pbkdf2::Kernel::sha_extensions);
}

// SHA-256 padding after `length` bytes of which `tail_length` are in `tail`; compresses the
// last one or two blocks into `state`.
void finish_hash(pbkdf2::Sha256State& state, const std::uint8_t* tail, std::size_t tail_length,
                 std::uint64_t length) {
    std::array<std::uint8_t, 2 * kShaBlock> blocks{};
    std::memcpy(blocks.data(), tail, tail_length);
    blocks[tail_length] = 0x80;
    // The 0x80 byte and the 8-byte length must fit behind the tail: 55 bytes still end in one
    // block, 56 to 63 need a second. The tail must be shorter than a SHA block.
    const std::size_t total = tail_length + 1 + 8 <= kShaBlock ? kShaBlock : 2 * kShaBlock;
    const std::uint64_t bits = length * 8;
    // The length is written in bits, big-endian: 96 bytes are 768 bits, so the last two bytes
    // become 03 00.
    for (std::size_t i = 0; i < 8; ++i) {
        blocks[total - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    for (std::size_t at = 0; at < total; at += kShaBlock) compress_bytes(state, blocks.data() + at);
}

#if CLOAKWING_HAS_CBC_HMAC_KERNEL
#define CLOAKWING_CBC_HMAC_TARGET __attribute__((target("aes,sha,sse4.1,ssse3")))
// The two chains interleave only if all of each block's rounds sit in one loop body.
#define CLOAKWING_ALWAYS_INLINE __attribute__((always_inline))

// The three shift-and-XOR steps turn each 32-bit word into the XOR of itself and all lower words,
// as the AES-128 key schedule needs. The shuffle copies the assist's top word, the rotated and
// substituted last key word with the round constant, into all four lanes.
CLOAKWING_CBC_HMAC_TARGET inline __m128i expand_key_step(__m128i key, __m128i assist) {
    assist = _mm_shuffle_epi32(assist, 0xff);
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    return _mm_xor_si128(key, assist);
}

CLOAKWING_CBC_HMAC_TARGET void expand_key(const std::uint8_t* key, std::uint8_t* round_keys) {
    __m128i keys[11];
    keys[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    // The round constant must be an immediate operand, so the steps are written out rather than
    // looped. It doubles each round and wraps after 0x80 to 0x1b.
    keys[1] = expand_key_step(keys[0], _mm_aeskeygenassist_si128(keys[0], 0x01));
    keys[2] = expand_key_step(keys[1], _mm_aeskeygenassist_si128(keys[1], 0x02));
    keys[3] = expand_key_step(keys[2], _mm_aeskeygenassist_si128(keys[2], 0x04));
    keys[4] = expand_key_step(keys[3], _mm_aeskeygenassist_si128(keys[3], 0x08));
    keys[5] = expand_key_step(keys[4], _mm_aeskeygenassist_si128(keys[4], 0x10));
    keys[6] = expand_key_step(keys[5], _mm_aeskeygenassist_si128(keys[5], 0x20));
    keys[7] = expand_key_step(keys[6], _mm_aeskeygenassist_si128(keys[6], 0x40));
    keys[8] = expand_key_step(keys[7], _mm_aeskeygenassist_si128(keys[7], 0x80));
    keys[9] = expand_key_step(keys[8], _mm_aeskeygenassist_si128(keys[8], 0x1b));
    keys[10] = expand_key_step(keys[9], _mm_aeskeygenassist_si128(keys[9], 0x36));
    for (int i = 0; i < 11; ++i) {
        // The aligned store needs `round_keys` on a 16-byte boundary, with room for 11 keys of 16
        // bytes.
        _mm_store_si128(reinterpret_cast<__m128i*>(round_keys + 16 * i), keys[i]);
    }
    // A plain memset of an array about to go out of scope could be optimised away; this call is
    // not.
    OPENSSL_cleanse(keys, sizeof keys);
}

// The eight state words in the grouping the SHA instructions take, named from the highest lane
// down.
struct ShaRegisters {
    __m128i abef;
    __m128i cdgh;
};

// Register names read from the highest lane down, so words a to d load as dcba. The shuffles give
// cdab and efgh; the align joins ab with ef, and the blend joins cd with gh.
CLOAKWING_CBC_HMAC_TARGET inline ShaRegisters load_state(const pbkdf2::Sha256State& state) {
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data()));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    return {_mm_alignr_epi8(cdab, efgh, 8), _mm_blend_epi16(efgh, cdab, 0xF0)};
}

// Undoes load_state(): the shuffles give feba and dchg, from which the blend takes dcba and the
// align hgfe.
CLOAKWING_CBC_HMAC_TARGET inline void store_state(const ShaRegisters& registers,
                                                  pbkdf2::Sha256State& state) {
    const __m128i feba = _mm_shuffle_epi32(registers.abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(registers.cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Four rounds of one SHA block: `index` counts groups of four rounds, 0 to 15.
CLOAKWING_CBC_HMAC_TARGET CLOAKWING_ALWAYS_INLINE inline void sha_rounds(ShaRegisters& sha,
                                                                         __m128i (&words)[4],
                                                                         int index) {
    // `words` is a ring of four groups: this slot is used now and then overwritten with the group
    // needed four calls later, so `index` must run from 0 to 15 in order.
    const __m128i current = words[index & 3];
    __m128i message = _mm_add_epi32(current, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                 pbkdf2::kSha256RoundConstants + 4 * index)));
    // Each instruction does two rounds and returns the new abef, while the old abef serves as the
    // new cdgh. Swapping the roles in the second call puts both names right again without a move.
    sha.cdgh = _mm_sha256rnds2_epu32(sha.cdgh, sha.abef, message);
    // The instruction reads only the two low words, so the upper two are moved down for the second
    // pair of rounds.
    message = _mm_shuffle_epi32(message, 0x0E);
    sha.abef = _mm_sha256rnds2_epu32(sha.abef, sha.cdgh, message);
    // Sixteen words come from the block, and groups 0 to 11 derive the other 48; the last four
    // groups need no successors.
    if (index < 12) {
        // The schedule's words for four groups ahead, from the four groups in hand.
        __m128i next = _mm_sha256msg1_epu32(words[index & 3], words[(index + 1) & 3]);
        // The align picks the words seven places back: for W16 to W19 these are W9 to W12, which
        // straddle two slots.
        next =
            _mm_add_epi32(next, _mm_alignr_epi8(words[(index + 3) & 3], words[(index + 2) & 3], 4));
        words[index & 3] = _mm_sha256msg2_epu32(next, words[(index + 3) & 3]);
    }
}

CLOAKWING_CBC_HMAC_TARGET CLOAKWING_ALWAYS_INLINE inline void load_words(const std::uint8_t* bytes,
                                                                         __m128i (&words)[4]) {
    // SHA-256 reads its words big-endian, so the bytes of each 32-bit word are reversed.
    const __m128i big_endian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    for (int i = 0; i < 4; ++i) {
        words[i] = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i)), big_endian);
    }
}

CLOAKWING_CBC_HMAC_TARGET CLOAKWING_ALWAYS_INLINE inline __m128i encrypt_block(
    __m128i block, const __m128i (&keys)[11]) {
    block = _mm_xor_si128(block, keys[0]);
    for (int round = 1; round < 10; ++round) block = _mm_aesenc_si128(block, keys[round]);
    return _mm_aesenclast_si128(block, keys[10]);
}

// One CBC step: the next plaintext block, chained to the previous ciphertext block.
CLOAKWING_CBC_HMAC_TARGET CLOAKWING_ALWAYS_INLINE inline __m128i encrypt_next(
    __m128i previous, const std::uint8_t*& in, std::uint8_t*& out, const __m128i (&keys)[11]) {
    // `in` and `out` are references, so the caller's pointers advance with each block.
    previous = encrypt_block(
        _mm_xor_si128(previous, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in))), keys);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), previous);
    in += CbcHmacKernel::kBlock;
    out += CbcHmacKernel::kBlock;
    return previous;
}

// CBC-encrypts `blocks` blocks of `in` into `out` and meanwhile compresses `sha_blocks` SHA
// blocks of `signed_bytes` into `state`: four cipher blocks and one SHA block at a time, so the
// processor has the two chains' instructions side by side.
CLOAKWING_CBC_HMAC_TARGET void encrypt_and_compress(const std::uint8_t* round_keys,
                                                    std::uint8_t* chain, const std::uint8_t* in,
                                                    std::uint8_t* out, std::size_t blocks,
                                                    pbkdf2::Sha256State& state,
                                                    const std::uint8_t* signed_bytes,
                                                    std::size_t sha_blocks) {
    __m128i keys[11];
    for (int i = 0; i < 11; ++i) {
        keys[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(round_keys + 16 * i));
    }
    // Like the round keys, `chain` must be 16-byte aligned.
    __m128i previous = _mm_load_si128(reinterpret_cast<const __m128i*>(chain));
    ShaRegisters sha = load_state(state);
    // With no SHA blocks `signed_bytes` is never read, so it may be null. Otherwise it must point
    // at bytes already final, not at output of this call.
    while (sha_blocks > 0) {
        const ShaRegisters before = sha;
        __m128i words[4];
        load_words(signed_bytes, words);
        for (int index = 0; index < 16; ++index) {
            sha_rounds(sha, words, index);
            // True after groups 3, 7, 11 and 15, hence four cipher blocks for each SHA block. A
            // short last step can run out of cipher blocks first; the hashing then goes on alone.
            if ((index & 3) == 3 && blocks > 0) {
                previous = encrypt_next(previous, in, out, keys);
                --blocks;
            }
        }
        // SHA-256 adds the state from before the block to the result of its 64 rounds.
        sha.abef = _mm_add_epi32(sha.abef, before.abef);
        sha.cdgh = _mm_add_epi32(sha.cdgh, before.cdgh);
        signed_bytes += kShaBlock;
        --sha_blocks;
    }
    // Cipher blocks left without a SHA partner, such as a whole first step.
    for (; blocks > 0; --blocks) previous = encrypt_next(previous, in, out, keys);
    _mm_store_si128(reinterpret_cast<__m128i*>(chain), previous);
    store_state(sha, state);
    OPENSSL_cleanse(keys, sizeof keys);
}

#endif

}  // namespace

bool CbcHmacKernel::available() {
#if CLOAKWING_HAS_CBC_HMAC_KERNEL
    // Both instruction sets are needed, and they are checked at run time because the target
    // attribute lets this code be built for processors without them.
    return cpu::has_aes() && cpu::has_sha_extensions();
#else
    return false;
#endif
}

// Off x86 the key is never expanded: available() is false and the constructor stops first.
CbcHmacKernel::CbcHmacKernel([[maybe_unused]] std::span<const std::uint8_t, 16> encryption_key,
                             std::span<const std::uint8_t, kBlock> iv,
                             std::span<const std::uint8_t> signing_key,
                             std::span<const std::uint8_t> header) {
    CLOAKWING_EXPECTS(available(), "the one-pass AES and SHA kernel on a processor without them");
#if CLOAKWING_HAS_CBC_HMAC_KERNEL
    expand_key(encryption_key.data(), round_keys_.data());
#endif
    std::copy(iv.begin(), iv.end(), chain_.begin());
    // Both states have already taken in their 64-byte key pad, which is why finish_mac() adds
    // kShaBlock to each length.
    const pbkdf2::HmacPads pads = pbkdf2::hmac_pads(signing_key, pbkdf2::Kernel::sha_extensions);
    inner_ = pads.inner;
    outer_pad_ = pads.outer;
    // The header must enter the hash before any ciphertext. One shorter than 64 bytes simply stays
    // in waiting_.
    sign(header.data(), header.size());
}

CbcHmacKernel::~CbcHmacKernel() {
    OPENSSL_cleanse(round_keys_.data(), round_keys_.size());
    OPENSSL_cleanse(inner_.data(), sizeof inner_);
    OPENSSL_cleanse(outer_pad_.data(), sizeof outer_pad_);
}

void CbcHmacKernel::sign(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) return;  // `bytes` may then be null, which memcpy must never see
    // Counts message bytes without the key pad, and before `length` is cut down below.
    signed_length_ += length;
    if (waiting_length_ > 0) {
        const std::size_t take = std::min(kShaBlock - waiting_length_, length);
        std::memcpy(waiting_.data() + waiting_length_, bytes, take);
        waiting_length_ += take;
        bytes += take;
        length -= take;
        // Still short of a block, so everything was taken. With 25 bytes waiting and 100 signed,
        // 39 complete the block and the other 61 wait.
        if (waiting_length_ < kShaBlock) return;
        compress_bytes(inner_, waiting_.data());
        waiting_length_ = 0;
    }
    for (; length >= kShaBlock; bytes += kShaBlock, length -= kShaBlock) {
        compress_bytes(inner_, bytes);
    }
    std::memcpy(waiting_.data(), bytes, length);
    waiting_length_ = length;
}

void CbcHmacKernel::encrypt(std::span<const std::uint8_t> plaintext, std::uint8_t* ciphertext) {
    // `ciphertext` needs room for as many bytes as the plaintext; an empty plaintext changes
    // nothing.
    CLOAKWING_EXPECTS(plaintext.size() % kBlock == 0, "whole blocks only");
#if CLOAKWING_HAS_CBC_HMAC_KERNEL
    // The step encrypted last is signed while the next is encrypted.
    const std::uint8_t* unsigned_bytes = nullptr;
    std::size_t unsigned_length = 0;
    for (std::size_t at = 0; at < plaintext.size(); at += kStep) {
        const std::size_t step = std::min(kStep, plaintext.size() - at);
        // The partial SHA block waiting from before is completed first, on its own.
        const std::uint8_t* whole = unsigned_bytes;
        std::size_t whole_length = unsigned_length;
        // The interleaved hashing starts on a SHA block boundary, so waiting_ must be emptied
        // first. After a 25-byte header, 39 bytes of the previous step fill it, 4057 remain, and
        // these give 63 whole blocks with 25 bytes over.
        if (waiting_length_ > 0 && whole_length > 0) {
            const std::size_t take = std::min(kShaBlock - waiting_length_, whole_length);
            sign(whole, take);
            whole += take;
            whole_length -= take;
        }
        const std::size_t sha_blocks = waiting_length_ == 0 ? whole_length / kShaBlock : 0;
        encrypt_and_compress(round_keys_.data(), chain_.data(), plaintext.data() + at,
                             ciphertext + at, step / kBlock, inner_, whole, sha_blocks);
        // encrypt_and_compress() advances inner_ but not the count, whereas sign() counts its own
        // bytes.
        signed_length_ += sha_blocks * kShaBlock;
        sign(whole + sha_blocks * kShaBlock, whole_length - sha_blocks * kShaBlock);
        unsigned_bytes = ciphertext + at;
        unsigned_length = step;
    }
    // The last step has no successor to pair with. Signing it here means no pointer into the
    // caller's buffer outlives the call.
    if (unsigned_length > 0) sign(unsigned_bytes, unsigned_length);
#else
    (void)ciphertext;  // the constructor stopped the program before this
#endif
}

TokenMacValue CbcHmacKernel::finish_mac() {
    // This pads and closes inner_ in place, so nothing can be signed afterwards and a second call
    // would not give the same MAC.
    finish_hash(inner_, waiting_.data(), waiting_length_, kShaBlock + signed_length_);
    std::array<std::uint8_t, 32> inner_digest{};
    pbkdf2::write_digest(inner_, inner_digest.data());
    pbkdf2::Sha256State outer = outer_pad_;
    // The outer hash covers the 64-byte pad and the 32-byte inner digest, 96 bytes in all, and
    // ends in a single block.
    finish_hash(outer, inner_digest.data(), inner_digest.size(), kShaBlock + inner_digest.size());
    TokenMacValue mac{};
    pbkdf2::write_digest(outer, mac.data());
    waiting_length_ = 0;
    return mac;
}

}  // namespace cloakwing
