#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/base/secret_bytes.h"

namespace cloakwing {

// A Fernet key: 32 bytes, of which the first 16 sign (HMAC-SHA256) and the last 16 encrypt
// (AES-128-CBC). Its text form is 44 characters of URL-safe Base64.
class FernetKey {
  public:
    static constexpr std::size_t kLength = 32;

    // From the key's kLength bytes.
    explicit FernetKey(SecretBytes bytes);
    // From its text form; nothing when that is no key.
    static std::optional<FernetKey> parse(std::span<const std::uint8_t> key_text);

    std::span<const std::uint8_t> signing_key() const { return {bytes_.data(), 16}; }
    std::span<const std::uint8_t> encryption_key() const { return {bytes_.data() + 16, 16}; }

  private:
    SecretBytes bytes_;
};

}  // namespace cloakwing
