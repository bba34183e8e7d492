#pragma once
// AES-128-CBC encryption and the HMAC-SHA256 of what it produces, in one pass on one core.
// Each is a serial chain that mostly waits on its own instructions' latency; interleaved, the
// processor runs the MAC in the cipher's idle cycles, so the pair costs about what the cipher
// costs alone. Needs the AES and SHA instructions: `available()` says whether this processor
// has them, and the caller goes through OpenSSL otherwise.

#include <array>
#include <cstdint>
#include <span>

#include "core/kernels/sha256_kernels.h"

namespace cloakwing {

class CbcHmacKernel {
  public:
    static constexpr std::size_t kBlock = 16;

    static bool available();

    // The MAC covers `header` first, then every ciphertext byte in order.
    CbcHmacKernel(std::span<const std::uint8_t, 16> encryption_key,
                  std::span<const std::uint8_t, kBlock> iv,
                  std::span<const std::uint8_t> signing_key, std::span<const std::uint8_t> header);
    CbcHmacKernel(const CbcHmacKernel&) = delete;
    CbcHmacKernel& operator=(const CbcHmacKernel&) = delete;
    ~CbcHmacKernel();

    // Encrypts whole blocks of `plaintext` into `ciphertext` (as long) and signs them.
    void encrypt(std::span<const std::uint8_t> plaintext, std::uint8_t* ciphertext);
    // The HMAC of the header and all ciphertext so far.
    std::array<std::uint8_t, 32> finish_mac();

  private:
    // Signs `bytes`: completes the waiting partial block, then whole blocks, and keeps the rest.
    void sign(const std::uint8_t* bytes, std::size_t length);

    alignas(16) std::array<std::uint8_t, 11 * kBlock> round_keys_{};
    alignas(16) std::array<std::uint8_t, kBlock> chain_{};  // the last ciphertext block
    sha256::Sha256State inner_{};  // SHA-256 state over ipad block, header and ciphertext
    sha256::Sha256State outer_pad_{};
    std::array<std::uint8_t, 64> waiting_{};  // signed bytes not yet a whole SHA block
    std::size_t waiting_length_ = 0;
    std::uint64_t signed_length_ = 0;
};

}  // namespace cloakwing
