#include "core/fernet/token_text.h"

#include <algorithm>

#include "core/base64url/base64url.h"

namespace cloakwing {

Status TokenTextWriter::add(std::span<const std::uint8_t> raw) {
    // The group the last call left unfinished comes first, then the whole groups of `raw`
    // straight from where they are.
    const std::size_t completing =
        carried_length_ == 0 ? 0 : std::min(kGroupBytes - carried_length_, raw.size());
    std::copy_n(raw.begin(), completing, carried_.begin() + carried_length_);
    carried_length_ += completing;
    raw = raw.subspan(completing);
    const bool group_done = carried_length_ == kGroupBytes;
    const std::size_t whole = raw.size() / kGroupBytes * kGroupBytes;

    const std::size_t needed = (group_done ? kGroupChars : 0) + base64url::encoded_length(whole);
    if (text_.size() < needed) text_.resize(needed);
    std::size_t length = 0;
    if (group_done) {
        length += base64url::encode_to(carried_, text_.data());
        carried_length_ = 0;
    }
    length += base64url::encode_to(raw.first(whole), text_.data() + length);
    const auto rest = raw.subspan(whole);
    std::copy(rest.begin(), rest.end(), carried_.begin() + carried_length_);
    carried_length_ += rest.size();
    if (length == 0) return success();
    return sink_({text_.data(), length});
}

Status TokenTextWriter::finish(const TokenMacValue& mac) {
    if (auto status = add(mac); !status) return status;
    // The last group, padded when the token's length is not a multiple of three.
    std::array<char, kGroupChars> last{};
    const std::size_t length =
        base64url::encode_to({carried_.data(), carried_length_}, last.data());
    carried_length_ = 0;
    if (length == 0) return success();
    return sink_({last.data(), length});
}

}  // namespace cloakwing
