#include "tests/fuzz/fuzz_key.h"

#include <cstdlib>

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

}  // namespace cloakwing::fuzz
