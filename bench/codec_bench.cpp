// The stages of the token codec at 1 MiB, in memory: Base64 on each kernel, then the whole
// encoder and decoder, each fed in the 1 MiB pieces the file operations use.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/base64url/base64url.h"
#include "core/kernels/cbc_hmac_kernel.h"
#include "core/kernels/cpu_features.h"
#include "core/fernet/fernet.h"
#include "core/fernet/fernet_stream.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::string_view kKeyText = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";
constexpr cloakwing::FernetIv kIv = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::uint64_t kTime = 1'700'000'000;

std::vector<std::uint8_t> random_bytes(std::size_t count) {
    std::mt19937 generator(1);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

cloakwing::FernetKey bench_key() {
    return *cloakwing::FernetKey::parse(
        {reinterpret_cast<const std::uint8_t*>(kKeyText.data()), kKeyText.size()});
}

bool skip_without(cloakwing::base64url::Kernel kernel, benchmark::State& state) {
    if (kernel == cloakwing::base64url::Kernel::avx2 && !cloakwing::cpu::has_avx2()) {
        state.SkipWithError("this processor has no AVX2");
        return true;
    }
    return false;
}

// Throughput counts the binary side: bytes encoded, or bytes that the text decodes to.
void BM_Base64Encode(benchmark::State& state, cloakwing::base64url::Kernel kernel) {
    if (skip_without(kernel, state)) return;
    const auto bytes = random_bytes(kMiB);
    std::string text(cloakwing::base64url::encoded_length(bytes.size()), '\0');
    for (auto _ : state) {
        benchmark::DoNotOptimize(cloakwing::base64url::encode_to(bytes, text.data(), kernel));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Base64Decode(benchmark::State& state, cloakwing::base64url::Kernel kernel) {
    if (skip_without(kernel, state)) return;
    const std::string text = cloakwing::base64url::encode(random_bytes(kMiB));
    std::vector<std::uint8_t> bytes(cloakwing::base64url::decoded_capacity(text.size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(cloakwing::base64url::decode_to(
            text, cloakwing::base64url::Padding::allowed_at_end, bytes.data(), kernel));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}

BENCHMARK_CAPTURE(BM_Base64Encode, avx2, cloakwing::base64url::Kernel::avx2);
BENCHMARK_CAPTURE(BM_Base64Encode, scalar, cloakwing::base64url::Kernel::scalar);
BENCHMARK_CAPTURE(BM_Base64Decode, avx2, cloakwing::base64url::Kernel::avx2);
BENCHMARK_CAPTURE(BM_Base64Decode, scalar, cloakwing::base64url::Kernel::scalar);

// Runs `codec` (false on failure) once per iteration over 1 MiB of plaintext.
template <class Codec>
void run_codec(benchmark::State& state, Codec codec) {
    for (auto _ : state) {
        if (!codec()) {
            state.SkipWithError("the codec failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMiB));
}

void BM_FernetEncoder(benchmark::State& state, cloakwing::CipherEngine engine) {
    if (engine == cloakwing::CipherEngine::fastest && !cloakwing::CbcHmacKernel::available()) {
        state.SkipWithError("this processor has no AES and SHA instructions");
        return;
    }
    const auto plaintext = random_bytes(kMiB);
    const auto key = bench_key();
    std::string token;
    token.reserve(cloakwing::fernet_token_length(plaintext.size()));
    run_codec(state, [&] {
        token.clear();
        auto encoder = cloakwing::FernetEncoder::start(
            key, kIv, kTime,
            [&token](std::string_view text) {
                token += text;
                return cloakwing::success();
            },
            cloakwing::Cores::one, engine);
        return encoder.ok() && encoder.value().update(plaintext).ok() &&
               encoder.value().finish().ok();
    });
}
// The one-pass kernel against OpenSSL's cipher and MAC one after the other.
BENCHMARK_CAPTURE(BM_FernetEncoder, one_pass, cloakwing::CipherEngine::fastest);
BENCHMARK_CAPTURE(BM_FernetEncoder, openssl, cloakwing::CipherEngine::openssl);

// The chain's limit: OpenSSL's AES-128-CBC alone, one chain over 1 MiB, and the one-pass
// kernel, which must add the MAC without slowing that chain. Compare their CPU times.
void BM_AesCbcChain(benchmark::State& state) {
    const auto plaintext = random_bytes(kMiB);
    std::vector<std::uint8_t> ciphertext(kMiB);
    const auto key = bench_key();
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cipher(
        EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    run_codec(state, [&] {
        int written = 0;
        return EVP_EncryptInit_ex(cipher.get(), EVP_aes_128_cbc(), nullptr,
                                  key.encryption_key().data(), kIv.data()) == 1 &&
               EVP_CIPHER_CTX_set_padding(cipher.get(), 0) == 1 &&
               EVP_EncryptUpdate(cipher.get(), ciphertext.data(), &written, plaintext.data(),
                                 static_cast<int>(plaintext.size())) == 1;
    });
}
BENCHMARK(BM_AesCbcChain);

void BM_CbcHmacKernel(benchmark::State& state) {
    if (!cloakwing::CbcHmacKernel::available()) {
        state.SkipWithError("this processor has no AES and SHA instructions");
        return;
    }
    const auto plaintext = random_bytes(kMiB);
    std::vector<std::uint8_t> ciphertext(kMiB);
    const auto key = bench_key();
    const std::array<std::uint8_t, 25> header{};
    run_codec(state, [&] {
        cloakwing::CbcHmacKernel kernel(key.encryption_key().first<16>(), kIv, key.signing_key(),
                                        header);
        kernel.encrypt(plaintext, ciphertext.data());
        benchmark::DoNotOptimize(kernel.finish_mac());
        return true;
    });
}
BENCHMARK(BM_CbcHmacKernel);

void BM_FernetDecoder(benchmark::State& state) {
    const auto key = bench_key();
    const std::string token =
        cloakwing::Fernet(key).encrypt(random_bytes(kMiB), kIv, kTime).value();
    std::vector<std::uint8_t> plaintext;
    plaintext.reserve(kMiB + cloakwing::kAesBlockLength);
    run_codec(state, [&] {
        plaintext.clear();
        auto decoder = cloakwing::FernetDecoder::start(
            key, [&plaintext](std::span<const std::uint8_t> decrypted) {
                plaintext.insert(plaintext.end(), decrypted.begin(), decrypted.end());
                return cloakwing::success();
            });
        return decoder.ok() && decoder.value().update(token).ok() && decoder.value().finish().ok();
    });
}
BENCHMARK(BM_FernetDecoder);

}  // namespace
