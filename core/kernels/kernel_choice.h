#pragma once
// core/kernels: the hand-tuned kernels, each beside the library form its tests hold it to:
// SHA-256 blocks and PBKDF2's HMAC chains (OpenSSL's block function), Base64url groups (the
// scalar form), AES-128-CBC with its HMAC in one pass (OpenSSL's cipher and MAC). Uses only
// core/base. Which of them runs on this processor is decided here, once.

#include <cstddef>

namespace cloakwing::kernels {

// What the processor we run on lets the kernels use, read once at the first call. A build
// for another processor family has none of the x86 kernels compiled in and reports none.
struct Choice {
    bool sha_extensions;     // SHA-256 blocks and PBKDF2 chains on sha256rnds2
    bool avx2;               // Base64url groups 24 bytes at a time
    bool cbc_hmac_one_pass;  // AES rounds and SHA-256 interleaved on one core
};
const Choice& chosen();

}  // namespace cloakwing::kernels
