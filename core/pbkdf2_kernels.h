#pragma once
// The hot loop of PBKDF2-HMAC-SHA256. HMAC's inner and outer pad states are computed once per
// password; after that every iteration is exactly two SHA-256 compressions of one prepared
// block, with no hashing library call in between.

#include <array>
#include <cstdint>

namespace cloakwing::pbkdf2 {

// A SHA-256 chaining value, and a 64-byte message block read as 16 big-endian words.
using Sha256State = std::array<std::uint32_t, 8>;
using Sha256Block = std::array<std::uint32_t, 16>;

inline constexpr Sha256State kSha256InitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

enum class Kernel {
    sha_extensions,  // the processor's SHA-256 instructions
    openssl,         // OpenSSL's block function: runs everywhere
};

// The SHA extensions where this processor has them, OpenSSL otherwise.
Kernel fastest_kernel();

void compress(Sha256State& state, const Sha256Block& block, Kernel kernel);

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

}  // namespace cloakwing::pbkdf2
