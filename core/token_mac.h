#pragma once
// HMAC-SHA256 over a token's bytes, computed on the calling thread or on a thread of its own.
//
// The MAC is one of the two serial chains of the format (AES-CBC encryption is the other), so a
// large file goes faster when the MAC runs on the other core: the caller hands over the bytes
// and goes on with the cipher, Base64 and the disk, and asks for the result at the end. The
// bytes are ciphertext and header, nothing secret.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "result.h"

namespace cloakwing {

inline constexpr std::size_t kTokenMacLength = 32;
using TokenMacValue = std::array<std::uint8_t, kTokenMacLength>;

enum class MacPlacement { this_thread, other_thread };

class TokenMac {
  public:
    static Result<std::unique_ptr<TokenMac>> start(std::span<const std::uint8_t> signing_key,
                                                   MacPlacement placement);
    virtual ~TokenMac() = default;

    virtual Status update(std::span<const std::uint8_t> bytes) = 0;
    // The MAC of everything updated so far; the MAC takes no more bytes after it.
    virtual Result<TokenMacValue> finish() = 0;
};

}  // namespace cloakwing
