#pragma once
// HMAC-SHA256 over a token's bytes: the header and the ciphertext. It is one of the format's
// two serial chains (AES-CBC encryption is the other), so a large file gives it a core of its
// own; the bytes it sees are nothing secret.

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <span>

#include "core/base/result.h"

namespace cloakwing {

inline constexpr std::size_t kTokenMacLength = 32;
using TokenMacValue = std::array<std::uint8_t, kTokenMacLength>;

class TokenMac {
  public:
    static Result<TokenMac> start(std::span<const std::uint8_t> signing_key);
    TokenMac(TokenMac&& other) noexcept;
    TokenMac& operator=(TokenMac&&) = delete;
    ~TokenMac();

    Status update(std::span<const std::uint8_t> bytes);
    // The MAC of everything updated so far; the MAC takes no more bytes after it.
    Result<TokenMacValue> finish();

  private:
    explicit TokenMac(EVP_MAC_CTX* context) : context_(context) {}
    EVP_MAC_CTX* context_;
};

}  // namespace cloakwing
