// The keys of a list of small files: derived in turn, derived ahead on the worker threads the
// programs use, and OpenSSL's own PBKDF2 call in turn, the reference the programs must beat
// five times over.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "core/keys/key_derivation.h"
#include "core/batch/key_prefetch.h"

namespace {

constexpr std::string_view kPassword = "Abcdefg!";
constexpr std::size_t kFiles = 40;
const std::array<std::uint8_t, cloakwing::kSaltLength> kSalt = {1, 2,  3,  4,  5,  6,  7,  8,
                                                                9, 10, 11, 12, 13, 14, 15, 16};

void BM_FortyKeysInTurn(benchmark::State& state) {
    for (auto _ : state) {
        for (std::size_t i = 0; i < kFiles; ++i) {
            auto key = cloakwing::derive_key(kPassword, kSalt);
            benchmark::DoNotOptimize(key);
        }
    }
}
BENCHMARK(BM_FortyKeysInTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FortyKeysAhead(benchmark::State& state) {
    for (auto _ : state) {
        cloakwing::KeyPrefetch keys(kFiles, cloakwing::encryption_keys(kPassword));
        for (std::size_t i = 0; i < kFiles; ++i) {
            auto key = keys.take(i);
            benchmark::DoNotOptimize(key);
        }
    }
}
BENCHMARK(BM_FortyKeysAhead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FortyOpensslDerivations(benchmark::State& state) {
    std::array<unsigned char, cloakwing::kDerivedKeyLength> key{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < kFiles; ++i) {
            PKCS5_PBKDF2_HMAC(kPassword.data(), static_cast<int>(kPassword.size()), kSalt.data(),
                              static_cast<int>(kSalt.size()), cloakwing::kKeyDerivationIterations,
                              EVP_sha256(), static_cast<int>(key.size()), key.data());
            benchmark::DoNotOptimize(key);
        }
    }
}
BENCHMARK(BM_FortyOpensslDerivations)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
