#include "tests/fuzz/fuzz_key.h"

#include <cstdlib>

#include "core/keys/key_derivation.h"

namespace cloakwing::fuzz {

const FernetKey& fuzz_key() {
    static const FernetKey key = [] {
        auto parsed = FernetKey::parse(
            {reinterpret_cast<const std::uint8_t*>(kFuzzKeyText.data()), kFuzzKeyText.size()});
        if (!parsed) std::abort();
        return *parsed;
    }();
    return key;
}

const PreparedKey& file_key() {
    static const PreparedKey key = [] {
        auto bytes = derive_key_bytes(kFuzzPassword, kFuzzFileSalt);
        if (!bytes) std::abort();
        return PreparedKey{kFuzzFileSalt, std::move(bytes).value()};
    }();
    return key;
}

}  // namespace cloakwing::fuzz
