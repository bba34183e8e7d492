#pragma once
// SHA-256 itself, for the code that needs its raw blocks: the compression of one block and
// HMAC-SHA256 chains, on the processor's SHA instructions or OpenSSL's block function. PBKDF2
// (core/keys) runs its iterations here: HMAC's pad states are computed once per password,
// then every iteration is exactly two compressions of one prepared block. The token's one-pass
// cipher and MAC (core/fernet) takes the state types and the pad states from here.

#include <cstdint>
#include <span>

#include "core/kernels/sha256_words.h"

namespace cloakwing::sha256 {

enum class Kernel {
    sha_extensions,  // the processor's SHA-256 instructions
    openssl,         // OpenSSL's block function: runs everywhere
};

// The SHA extensions where this processor has them, OpenSSL otherwise.
Kernel fastest_kernel();

void compress(Sha256State& state, const Sha256Block& block, Kernel kernel);

// 64 bytes read as a message block, 32 bytes read as a state, and a state written as its
// 32-byte digest: SHA-256 reads and writes its words big-endian.
Sha256Block block_of(const std::uint8_t* bytes);
Sha256State state_of(const std::uint8_t* digest);
void write_digest(const Sha256State& state, std::uint8_t* digest);

// HMAC-SHA256's two starting states: one compression of the key block XORed with each pad.
// `key_block` is the HMAC key of at most 64 bytes, taken as zero-filled to a whole block.
struct HmacPads {
    Sha256State inner;
    Sha256State outer;
};
HmacPads hmac_pads(std::span<const std::uint8_t> key_block, Kernel kernel);

// One PBKDF2 output block after its first round: `sum` and `u` both hold U1 on entry; each of
// `rounds` further rounds computes U = HMAC(U) from the pad states and XORs it into `sum`.
void chain_rounds(const Sha256State& inner_pad, const Sha256State& outer_pad, Sha256State u,
                  Sha256State& sum, std::uint64_t rounds, Kernel kernel);

// The same for two output blocks under one password at once (two salts): each of `sums`
// holds its U1 on entry and its block on return. On the SHA extensions the two chains run
// interleaved, which costs well under two chains one after the other.
using ChainPair = std::array<Sha256State, 2>;
void chain_round_pairs(const Sha256State& inner_pad, const Sha256State& outer_pad, ChainPair& sums,
                       std::uint64_t rounds, Kernel kernel);

}  // namespace cloakwing::sha256
