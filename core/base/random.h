#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/result.h"

namespace cloakwing {

// Bytes from the operating system's secure random source (through OpenSSL's DRBG).
Result<std::vector<std::uint8_t>> random_bytes(std::size_t count);

}  // namespace cloakwing
