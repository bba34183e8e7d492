#pragma once
// The fixed secrets the fuzzers and their seed maker share. Deriving a key per input would cost
// 22 ms, so the token fuzzer takes a ready key and the file fuzzer a key derived once from the
// password, handed to the per-file step as a key made ahead.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/fernet/fernet_key.h"
#include "core/fernet/fernet_stream.h"
#include "core/keys/prepared_key.h"

namespace cloakwing::fuzz {

// The published vectors' key, so that the vectors' tokens are meaningful seeds.
inline constexpr std::string_view kFuzzKeyText = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";
inline constexpr std::string_view kFuzzPassword = "Wing#Key";

// Tokens the fuzzers build are reproducible: a fixed IV and a fixed time.
inline constexpr FernetIv kFuzzIv = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                                     0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
inline constexpr std::uint64_t kFuzzTimestamp = 1'765'000'000;

const FernetKey& fuzz_key();

// The salt of the file seeds, and the key of kFuzzPassword under it, derived on first use.
inline constexpr Salt kFuzzFileSalt = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                       0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
const PreparedKey& file_key();

}  // namespace cloakwing::fuzz
