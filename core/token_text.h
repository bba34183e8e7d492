#pragma once
// The second half of encoding a token: the raw bytes (header and ciphertext) go through the
// HMAC and become URL-safe Base64, which goes to a sink piece by piece; at the end the HMAC
// itself and the padding follow. It holds at most two raw bytes between calls, those that do
// not yet make a whole Base64 group.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "result.h"
#include "token_mac.h"

namespace cloakwing {

// Where a token's text goes, in order, one piece at a time (never two calls at once).
using TokenTextSink = std::function<Status(std::string_view text)>;

class TokenTextWriter {
  public:
    static Result<TokenTextWriter> start(std::span<const std::uint8_t> signing_key,
                                         TokenTextSink sink);

    // Signs `raw` and sends the text of every whole group so far.
    Status add(std::span<const std::uint8_t> raw);
    // Sends the rest of the text: the last bytes, the HMAC and the padding.
    Status finish();

  private:
    enum class MacCoverage { covered, not_covered };
    static constexpr std::size_t kGroupBytes = 3;
    static constexpr std::size_t kGroupChars = 4;

    TokenTextWriter(TokenMac mac, TokenTextSink sink)
        : mac_(std::move(mac)), sink_(std::move(sink)) {}
    Status take(std::span<const std::uint8_t> raw, MacCoverage coverage);

    TokenMac mac_;
    TokenTextSink sink_;
    std::array<std::uint8_t, kGroupBytes> carried_{};
    std::size_t carried_length_ = 0;
    std::vector<char> text_;  // grows to the largest piece and stays, so it is not refilled
};

}  // namespace cloakwing
