/*
 * Answers which kernels run on this processor. The first call to any of the choice functions here
 * reads the processor's features, and every later one reads the same cached result.
 */
#include "core/kernels/kernel_choice.h"

#include "core/kernels/base64url_kernels.h"
#include "core/kernels/cbc_hmac_kernel.h"
#include "core/kernels/cpu_features.h"
#include "core/kernels/sha256_kernels.h"

namespace cloakwing::kernels {

namespace {

#if defined(__x86_64__)
constexpr bool kX86KernelsBuilt = true;
#else
constexpr bool kX86KernelsBuilt = false;
#endif

Choice read_processor() {
    // 32-bit x86 leaves here too: its features can be detected, but the kernels are compiled for
    // x86-64 only.
    if (!kX86KernelsBuilt) return {false, false, false};
    const bool sha = cpu::has_sha_extensions();
    return {sha, cpu::has_avx2(), sha && cpu::has_aes()};
}

}  // namespace

const Choice& chosen() {
    // A function-local static is initialised once, even when threads race to the first call.
    static const Choice choice = read_processor();
    return choice;
}

}  // namespace cloakwing::kernels

namespace cloakwing::sha256 {
Kernel fastest_kernel() {
    return kernels::chosen().sha_extensions ? Kernel::sha_extensions : Kernel::openssl;
}
}  // namespace cloakwing::sha256

namespace cloakwing::base64url {
Kernel fastest_kernel() {
    return cloakwing::kernels::chosen().avx2 ? Kernel::avx2 : Kernel::scalar;
}
}  // namespace cloakwing::base64url

namespace cloakwing {
bool CbcHmacKernel::available() { return kernels::chosen().cbc_hmac_one_pass; }
}  // namespace cloakwing
