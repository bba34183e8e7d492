// Key derivation is most of the cost of a small file; OpenSSL's own PBKDF2 call is the
// reference it should match.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>

#include "key_derivation.h"

namespace {

constexpr char kPassword[] = "Abcdefg!";
const std::array<std::uint8_t, 16> kSalt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_DeriveKey(benchmark::State& state) {
    for (auto _ : state) {
        auto key = cloakwing::derive_key(kPassword, kSalt);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);

void BM_OpensslPbkdf2(benchmark::State& state) {
    std::array<unsigned char, 32> key{};
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(kPassword, sizeof kPassword - 1, kSalt.data(), kSalt.size(),
                          cloakwing::kKeyDerivationIterations, EVP_sha256(), key.size(),
                          key.data());
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_OpensslPbkdf2)->Unit(benchmark::kMillisecond);

}  // namespace
