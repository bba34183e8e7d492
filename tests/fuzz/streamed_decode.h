#pragma once
// The streaming decoder as the fuzzers drive it: a token text fed in the pieces an input
// chooses, with the decoder's own rules (a failure is the invalid-token one, and sticks)
// checked on the way.

#include <cstdint>
#include <span>
#include <string_view>

#include "core/fernet/fernet_key.h"
#include "tests/fuzz/token_forge.h"

namespace cloakwing::fuzz {

// Feeds pieces of the given lengths (each cut to what is left), then the rest.
DecryptAnswer streamed_answer(const FernetKey& key, std::string_view text,
                              std::span<const std::uint8_t> piece_lengths);

}  // namespace cloakwing::fuzz
