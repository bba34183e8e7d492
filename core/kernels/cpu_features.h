#pragma once
// What the processor we run on offers beyond the baseline the program is compiled for. The
// fast kernels are compiled for these instructions function by function and chosen at run
// time, so one binary runs everywhere.

namespace cloakwing::cpu {

// The SHA-256 instructions (sha256rnds2, sha256msg1/2) with the SSE4.1 they come with.
bool has_sha_extensions();
// The AES round instructions, with SSE4.1.
bool has_aes();
// AVX2, with the operating system saving the wide registers.
bool has_avx2();

}  // namespace cloakwing::cpu
