#pragma once
// SHA-256 itself, for the code that needs its raw blocks: the compression of one block and
// HMAC-SHA256 chains, on the processor's SHA instructions or OpenSSL's block function. PBKDF2
// (core/keys) runs its iterations here: HMAC's pad states are computed once per password,
// then every iteration is exactly two compressions of one prepared block. The token's one-pass
// cipher and MAC (core/fernet) takes the state types and the pad states from here.

#include <array>
#include <cstdint>
#include <span>

namespace cloakwing::sha256 {

// A SHA-256 chaining value, and a 64-byte message block read as 16 big-endian words.
using Sha256State = std::array<std::uint32_t, 8>;
using Sha256Block = std::array<std::uint32_t, 16>;

inline constexpr Sha256State kSha256InitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// SHA-256's 64 round constants, aligned for the vector kernels that load four at a time.
alignas(16) inline constexpr std::uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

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
