#pragma once
// Preconditions that stay checked in every build. Breaking one is a fault in the calling code,
// not bad input: the program says which one and stops, rather than run on into a hang, a
// wrong result or an illegal instruction.

#include <cstdio>
#include <cstdlib>

namespace cloakwing {

[[noreturn]] inline void precondition_failed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: precondition failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace cloakwing

#define CLOAKWING_EXPECTS(condition, what) \
    ((condition) ? void(0) : ::cloakwing::precondition_failed(what, __FILE__, __LINE__))
