#pragma once
// URL-safe Base64 by OpenSSL's standard-alphabet codec, to hold Cloakwing's own kernels to.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cloakwing::fuzz {

std::string reference_encode(std::span<const std::uint8_t> bytes);

// The bytes of a strict text: whole groups of the URL-safe alphabet, "=" only to pad the last
// group, no stray bits. Nothing for any other text.
std::optional<std::vector<std::uint8_t>> reference_decode(std::string_view text);

}  // namespace cloakwing::fuzz
