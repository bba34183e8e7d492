#pragma once
// The text of a token: its raw bytes (header and ciphertext) become URL-safe Base64, which
// goes to a sink piece by piece; at the end the HMAC and the padding follow. It holds at most
// two raw bytes between calls, those that do not yet make a whole Base64 group.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/fernet/token_mac.h"

namespace cloakwing {

// Where a token's text goes, in order, one piece at a time (never two calls at once).
using TokenTextSink = std::function<Status(std::string_view text)>;

class TokenTextWriter {
  public:
    explicit TokenTextWriter(TokenTextSink sink) : sink_(std::move(sink)) {}

    // Sends the text of every whole group so far.
    Status add(std::span<const std::uint8_t> raw);
    // Sends the rest of the text: the last bytes, the HMAC and the padding.
    Status finish(const TokenMacValue& mac);

  private:
    static constexpr std::size_t kGroupBytes = 3;
    static constexpr std::size_t kGroupChars = 4;

    TokenTextSink sink_;
    std::array<std::uint8_t, kGroupBytes> carried_{};
    std::size_t carried_length_ = 0;
    std::vector<char> text_;  // grows to the largest piece and stays, so it is not refilled
};

}  // namespace cloakwing
