#pragma once
// Builds the token text a plan asks for under a given key and, where the plan makes it
// knowable, the answer a correct decoder must give. Those answers come from OpenSSL's AES,
// HMAC and Base64 directly, never from the codec under test.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fernet/fernet_key.h"
#include "core/fernet/fernet_stream.h"
#include "tests/fuzz/token_plan.h"

namespace cloakwing::fuzz {

struct DecryptAnswer {
    bool accepted = false;
    std::vector<std::uint8_t> plaintext;  // empty unless accepted
    bool operator==(const DecryptAnswer&) const = default;
};

struct ForgedToken {
    std::string text;
    std::optional<DecryptAnswer> expected;  // nothing where only the decoders can tell
};

ForgedToken forge_token(const TokenPlan& plan, const FernetKey& key);

// Whitespace after a token (the line break an editor adds) is no part of it.
std::string_view without_trailing_whitespace(std::string_view token_text);

struct TokenHeader {
    std::uint64_t timestamp = 0;
    FernetIv iv{};
};
// The timestamp and IV at the start of a token text; nothing if the text is too short for them
// or not Base64url.
std::optional<TokenHeader> read_header(std::string_view token_text);

}  // namespace cloakwing::fuzz
