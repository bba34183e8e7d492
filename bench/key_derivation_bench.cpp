// Key derivation is most of the cost of a small file; OpenSSL's own PBKDF2 call is the
// reference it must match and beat.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "core/kernels/cpu_features.h"
#include "core/keys/key_derivation.h"

namespace {

constexpr std::string_view kPassword = "Abcdefg!";
const std::array<std::uint8_t, 16> kSalt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_DeriveKey(benchmark::State& state) {
    for (auto _ : state) {
        auto key = cloakwing::derive_key(kPassword, kSalt);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond);

void run_pbkdf2(benchmark::State& state, cloakwing::sha256::Kernel kernel) {
    const std::span<const std::uint8_t> password(
        reinterpret_cast<const std::uint8_t*>(kPassword.data()), kPassword.size());
    for (auto _ : state) {
        auto key =
            cloakwing::pbkdf2_hmac_sha256(password, kSalt, cloakwing::kKeyDerivationIterations,
                                          cloakwing::kDerivedKeyLength, kernel);
        benchmark::DoNotOptimize(key);
    }
}

void BM_Pbkdf2ShaExtensions(benchmark::State& state) {
    if (!cloakwing::cpu::has_sha_extensions()) {
        state.SkipWithError("this processor has no SHA extensions");
        return;
    }
    run_pbkdf2(state, cloakwing::sha256::Kernel::sha_extensions);
}
BENCHMARK(BM_Pbkdf2ShaExtensions)->Unit(benchmark::kMillisecond);

void BM_Pbkdf2OpensslBlocks(benchmark::State& state) {
    run_pbkdf2(state, cloakwing::sha256::Kernel::openssl);
}
BENCHMARK(BM_Pbkdf2OpensslBlocks)->Unit(benchmark::kMillisecond);

void BM_OpensslPbkdf2(benchmark::State& state) {
    std::array<unsigned char, cloakwing::kDerivedKeyLength> key{};
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(kPassword.data(), static_cast<int>(kPassword.size()), kSalt.data(),
                          kSalt.size(), cloakwing::kKeyDerivationIterations, EVP_sha256(),
                          key.size(), key.data());
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_OpensslPbkdf2)->Unit(benchmark::kMillisecond);

}  // namespace
