#pragma once
// Whole-buffer Fernet, for tokens that fit in memory. It is a thin wrapper over the
// incremental encoder and decoder, so both forms give the same bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fernet/fernet_key.h"
#include "core/fernet/fernet_stream.h"
#include "core/base/result.h"

namespace cloakwing {

class Fernet {
  public:
    explicit Fernet(FernetKey key) : key_(std::move(key)) {}
    // From the 44-character text form of a key; nothing for a malformed key.
    static std::optional<Fernet> from_key(std::string_view key_text);

    // A new random IV and the current time on every call.
    Result<std::string> encrypt(std::span<const std::uint8_t> plaintext) const;
    Result<std::string> encrypt(std::span<const std::uint8_t> plaintext, const FernetIv& iv,
                                std::uint64_t timestamp) const;
    // Nothing is released unless the HMAC and the padding are both good.
    Result<std::vector<std::uint8_t>> decrypt(std::string_view token) const;

  private:
    FernetKey key_;
};

// Seconds since 1970-01-01 UTC, for token timestamps.
std::uint64_t current_unix_time();

}  // namespace cloakwing
