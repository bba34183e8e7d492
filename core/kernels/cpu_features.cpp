#include "core/kernels/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace cloakwing::cpu {
namespace {

#if defined(__x86_64__) || defined(__i386__)

struct Features {
    bool sha = false;
    bool aes = false;
    bool avx2 = false;
};

constexpr unsigned kLeaf1Ssse3 = 1u << 9;  // ecx
constexpr unsigned kLeaf1Sse41 = 1u << 19;
constexpr unsigned kLeaf1Aes = 1u << 25;
constexpr unsigned kLeaf1Osxsave = 1u << 27;
constexpr unsigned kLeaf1Avx = 1u << 28;
constexpr unsigned kLeaf7Avx2 = 1u << 5;  // ebx
constexpr unsigned kLeaf7Sha = 1u << 29;
constexpr unsigned kXcr0SseAndAvxState = 0x6;  // XMM and YMM registers saved by the OS

unsigned long long read_xcr0() {
    unsigned eax = 0;
    unsigned edx = 0;
    __asm__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

Features detect() {
    Features features;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return features;
    const unsigned leaf1_ecx = ecx;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return features;
    const unsigned leaf7_ebx = ebx;

    features.sha = (leaf7_ebx & kLeaf7Sha) != 0 && (leaf1_ecx & kLeaf1Ssse3) != 0 &&
                   (leaf1_ecx & kLeaf1Sse41) != 0;
    features.aes = (leaf1_ecx & kLeaf1Aes) != 0 && (leaf1_ecx & kLeaf1Sse41) != 0;
    const bool os_saves_ymm = (leaf1_ecx & kLeaf1Osxsave) != 0 &&
                              (read_xcr0() & kXcr0SseAndAvxState) == kXcr0SseAndAvxState;
    features.avx2 = os_saves_ymm && (leaf1_ecx & kLeaf1Avx) != 0 && (leaf7_ebx & kLeaf7Avx2) != 0;
    return features;
}

const Features& features() {
    static const Features detected = detect();
    return detected;
}

}  // namespace

bool has_sha_extensions() { return features().sha; }
bool has_aes() { return features().aes; }
bool has_avx2() { return features().avx2; }

#else

}  // namespace

bool has_sha_extensions() { return false; }
bool has_aes() { return false; }
bool has_avx2() { return false; }

#endif

}  // namespace cloakwing::cpu
