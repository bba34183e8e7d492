#pragma once
// A broken property ends the run with its reason, so libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>

namespace cloakwing::fuzz {

inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

}  // namespace cloakwing::fuzz
