#include "core/base/random.h"

#include <openssl/rand.h>

#include <climits>

namespace cloakwing {

Result<std::vector<std::uint8_t>> random_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    if (count > INT_MAX || RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        return Failure::internal("the secure random source failed");
    }
    return bytes;
}

}  // namespace cloakwing
