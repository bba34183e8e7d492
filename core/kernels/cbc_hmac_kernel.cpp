#include "core/kernels/cbc_hmac_kernel.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/check.h"
#include "core/kernels/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "core/kernels/sha256_ni.h"
#define CLOAKWING_HAS_CBC_HMAC_KERNEL 1
#endif

namespace cloakwing {
namespace {

constexpr std::size_t kShaBlock = 64;
// Plaintext goes through in steps this large: the step just encrypted is signed while the
// next one is encrypted, and both stay in the cache.
constexpr std::size_t kStep = 4096;
static_assert(kStep % kShaBlock == 0 && kStep % CbcHmacKernel::kBlock == 0);

void compress_bytes(sha256::Sha256State& state, const std::uint8_t* bytes) {
    sha256::compress(state, sha256::block_of(bytes), sha256::Kernel::sha_extensions);
}

// SHA-256 padding after `length` bytes of which `tail_length` are in `tail`; compresses the
// last one or two blocks into `state`.
void finish_hash(sha256::Sha256State& state, const std::uint8_t* tail, std::size_t tail_length,
                 std::uint64_t length) {
    std::array<std::uint8_t, 2 * kShaBlock> blocks{};
    std::memcpy(blocks.data(), tail, tail_length);
    blocks[tail_length] = 0x80;
    const std::size_t total = tail_length + 1 + 8 <= kShaBlock ? kShaBlock : 2 * kShaBlock;
    const std::uint64_t bits = length * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        blocks[total - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    for (std::size_t at = 0; at < total; at += kShaBlock) compress_bytes(state, blocks.data() + at);
}

#if CLOAKWING_HAS_CBC_HMAC_KERNEL
#define CLOAKWING_CBC_HMAC_TARGET __attribute__((target("aes,sha,sse4.1,ssse3")))
// The two chains interleave only if all of each block's rounds sit in one loop body.
#define CLOAKWING_ALWAYS_INLINE __attribute__((always_inline))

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
        _mm_store_si128(reinterpret_cast<__m128i*>(round_keys + 16 * i), keys[i]);
    }
    OPENSSL_cleanse(keys, sizeof keys);
}

// Four CBC blocks are 44 dependent steps: per block, the chaining and first key, nine rounds,
// and the last round with the store. `Step` is one of them.
constexpr int kStepsPerBlock = 11;
constexpr int kFourBlockSteps = 4 * kStepsPerBlock;

template <int Step>
CLOAKWING_CBC_HMAC_TARGET CLOAKWING_ALWAYS_INLINE inline void cbc_step(
    __m128i& block, __m128i& previous, const std::uint8_t* in, std::uint8_t* out,
    const __m128i (&keys)[11]) {
    constexpr int index = Step / kStepsPerBlock;
    constexpr int round = Step % kStepsPerBlock;
    if constexpr (round == 0) {
        const __m128i plain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in) + index);
        // The plaintext meets the first key off the chain; the chain itself pays one xor.
        block = _mm_xor_si128(previous, _mm_xor_si128(plain, keys[0]));
    } else if constexpr (round < 10) {
        block = _mm_aesenc_si128(block, keys[round]);
    } else {
        previous = _mm_aesenclast_si128(block, keys[10]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + index, previous);
    }
}

// One CBC block on its own: the next plaintext block, chained to the previous ciphertext block.
template <int... Step>
CLOAKWING_CBC_HMAC_TARGET CLOAKWING_ALWAYS_INLINE inline void encrypt_next(
    std::integer_sequence<int, Step...>, __m128i& previous, const std::uint8_t*& in,
    std::uint8_t*& out, const __m128i (&keys)[11]) {
    __m128i block;
    (cbc_step<Step>(block, previous, in, out, keys), ...);
    in += CbcHmacKernel::kBlock;
    out += CbcHmacKernel::kBlock;
}

CLOAKWING_CBC_HMAC_TARGET CLOAKWING_ALWAYS_INLINE inline void encrypt_next(
    __m128i& previous, const std::uint8_t*& in, std::uint8_t*& out, const __m128i (&keys)[11]) {
    encrypt_next(std::make_integer_sequence<int, kStepsPerBlock>{}, previous, in, out, keys);
}

// The first of the steps that go with SHA round group `group`: spread evenly over the block.
constexpr int first_step(int group) { return group * kFourBlockSteps / 16; }

// SHA round group `Group` of a block, followed by its share of the four CBC blocks' steps: the
// two chains' instructions reach the processor evenly mixed, so neither fills its queues
// while the other starves.
template <int Group, int... Offset>
CLOAKWING_CBC_HMAC_TARGET CLOAKWING_ALWAYS_INLINE inline void group_and_steps(
    std::integer_sequence<int, Offset...>, sha256::ni::Registers& sha, __m128i (&message)[4],
    __m128i& block, __m128i& previous, const std::uint8_t* in, std::uint8_t* out,
    const __m128i (&keys)[11]) {
    constexpr int first = first_step(Group);
    sha256::ni::round_group(sha, message, Group);
    (cbc_step<first + Offset>(block, previous, in, out, keys), ...);
}

template <int... Group>
CLOAKWING_CBC_HMAC_TARGET CLOAKWING_ALWAYS_INLINE inline void sha_block_and_four_cbc_blocks(
    std::integer_sequence<int, Group...>, sha256::ni::Registers& sha, __m128i (&message)[4],
    __m128i& previous, const std::uint8_t* in, std::uint8_t* out, const __m128i (&keys)[11]) {
    __m128i block;
    (group_and_steps<Group>(std::make_integer_sequence<int, first_step(Group + 1) - first_step(Group)>{},
                            sha, message, block, previous, in, out, keys),
     ...);
}

// The SHA blocks one call of the kernel signs: a block completed apart (the header's bytes
// with the first ciphertext after them), if any, then `count` blocks of `bytes`.
struct ShaBlocks {
    const std::uint8_t* completed = nullptr;
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;

    std::size_t total() const { return count + (completed != nullptr ? 1 : 0); }
    // The next block to compress; takes it off the list.
    const std::uint8_t* take() {
        if (completed != nullptr) return std::exchange(completed, nullptr);
        --count;
        return std::exchange(bytes, bytes + kShaBlock);
    }
};

// CBC-encrypts `blocks` blocks of `in` into `out` and meanwhile compresses `signed_blocks`
// into `state`: four cipher blocks and one SHA block at a time, so the processor has
// the two chains' instructions side by side. Each chain waits mostly on its own latency, so
// together they cost about what the cipher's chain costs alone.
CLOAKWING_CBC_HMAC_TARGET void encrypt_and_compress(const std::uint8_t* round_keys,
                                                    std::uint8_t* chain, const std::uint8_t* in,
                                                    std::uint8_t* out, std::size_t blocks,
                                                    sha256::Sha256State& state,
                                                    ShaBlocks signed_blocks) {
    __m128i keys[11];
    for (int i = 0; i < 11; ++i) {
        keys[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(round_keys + 16 * i));
    }
    __m128i previous = _mm_load_si128(reinterpret_cast<const __m128i*>(chain));
    sha256::ni::Registers sha = sha256::ni::load_state(state);
    for (; signed_blocks.total() > 0 && blocks >= 4; blocks -= 4) {
        const sha256::ni::Registers before = sha;
        __m128i message[4];
        sha256::ni::load_message(signed_blocks.take(), message);
        sha_block_and_four_cbc_blocks(std::make_integer_sequence<int, 16>{}, sha, message,
                                      previous, in, out, keys);
        sha256::ni::finish_block(sha, before);
        in += 4 * CbcHmacKernel::kBlock;
        out += 4 * CbcHmacKernel::kBlock;
    }
    // What is left over from the even pairing (a short last step) goes through on its own.
    while (signed_blocks.total() > 0) {
        __m128i message[4];
        sha256::ni::load_message(signed_blocks.take(), message);
        sha256::ni::compress(sha, message[0], message[1], message[2], message[3]);
    }
    for (; blocks > 0; --blocks) encrypt_next(previous, in, out, keys);
    _mm_store_si128(reinterpret_cast<__m128i*>(chain), previous);
    sha256::ni::store_state(sha, state);
    OPENSSL_cleanse(keys, sizeof keys);
}

#endif

}  // namespace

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
    const sha256::HmacPads pads = sha256::hmac_pads(signing_key, sha256::Kernel::sha_extensions);
    inner_ = pads.inner;
    outer_pad_ = pads.outer;
    sign(header.data(), header.size());
}

CbcHmacKernel::~CbcHmacKernel() {
    OPENSSL_cleanse(round_keys_.data(), round_keys_.size());
    OPENSSL_cleanse(inner_.data(), sizeof inner_);
    OPENSSL_cleanse(outer_pad_.data(), sizeof outer_pad_);
}

void CbcHmacKernel::sign(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) return;  // `bytes` may then be null, which memcpy must never see
    signed_length_ += length;
    if (waiting_length_ > 0) {
        const std::size_t take = std::min(kShaBlock - waiting_length_, length);
        std::memcpy(waiting_.data() + waiting_length_, bytes, take);
        waiting_length_ += take;
        bytes += take;
        length -= take;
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
    CLOAKWING_EXPECTS(plaintext.size() % kBlock == 0, "whole blocks only");
#if CLOAKWING_HAS_CBC_HMAC_KERNEL
    // The step encrypted last is signed while the next is encrypted.
    const std::uint8_t* unsigned_bytes = nullptr;
    std::size_t unsigned_length = 0;
    for (std::size_t at = 0; at < plaintext.size(); at += kStep) {
        const std::size_t step = std::min(kStep, plaintext.size() - at);
        // The partial SHA block waiting from before (the header's 25 bytes put every block
        // off by as much) is completed first and goes into the kernel ahead of the others.
        const std::uint8_t* whole = unsigned_bytes;
        std::size_t whole_length = unsigned_length;
        ShaBlocks signed_blocks;
        if (waiting_length_ > 0 && whole_length > 0) {
            const std::size_t take = std::min(kShaBlock - waiting_length_, whole_length);
            std::memcpy(waiting_.data() + waiting_length_, whole, take);
            waiting_length_ += take;
            signed_length_ += take;
            whole += take;
            whole_length -= take;
            if (waiting_length_ == kShaBlock) {
                signed_blocks.completed = waiting_.data();
                waiting_length_ = 0;
            }
        }
        if (waiting_length_ == 0) {
            signed_blocks.bytes = whole;
            signed_blocks.count = whole_length / kShaBlock;
        }
        const std::size_t signed_whole = signed_blocks.count * kShaBlock;
        encrypt_and_compress(round_keys_.data(), chain_.data(), plaintext.data() + at,
                             ciphertext + at, step / kBlock, inner_, signed_blocks);
        signed_length_ += signed_whole;
        sign(whole + signed_whole, whole_length - signed_whole);
        unsigned_bytes = ciphertext + at;
        unsigned_length = step;
    }
    if (unsigned_length > 0) sign(unsigned_bytes, unsigned_length);
#else
    (void)ciphertext;  // the constructor stopped the program before this
#endif
}

std::array<std::uint8_t, 32> CbcHmacKernel::finish_mac() {
    finish_hash(inner_, waiting_.data(), waiting_length_, kShaBlock + signed_length_);
    std::array<std::uint8_t, 32> inner_digest{};
    sha256::write_digest(inner_, inner_digest.data());
    sha256::Sha256State outer = outer_pad_;
    finish_hash(outer, inner_digest.data(), inner_digest.size(), kShaBlock + inner_digest.size());
    std::array<std::uint8_t, 32> mac{};
    sha256::write_digest(outer, mac.data());
    waiting_length_ = 0;
    return mac;
}

}  // namespace cloakwing
