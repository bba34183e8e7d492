#pragma once
// SHA-256 of bytes that arrive in pieces, through OpenSSL: what a file's bytes were, to hold
// against what a second reading of them gives.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace cloakwing {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
  public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything so far; the object then starts again from nothing.
    Sha256Digest finish();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace cloakwing
