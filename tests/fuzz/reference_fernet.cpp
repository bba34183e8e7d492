#include "tests/fuzz/reference_fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/reference_base64url.h"

namespace cloakwing::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kVersion = 0x80;
constexpr std::size_t kHeaderLength = 1 + 8 + 16;  // version, time, IV
constexpr std::size_t kMacLength = 32;
constexpr std::size_t kBlockLength = 16;

}  // namespace

DecryptAnswer reference_decrypt(const FernetKey& key, std::string_view text) {
    const auto raw = reference_decode(without_trailing_whitespace(text));
    if (!raw || raw->size() < kHeaderLength + kBlockLength + kMacLength) return {};
    const std::size_t signed_length = raw->size() - kMacLength;
    const std::size_t cipher_length = signed_length - kHeaderLength;
    if ((*raw)[0] != kVersion || cipher_length % kBlockLength != 0) return {};

    std::uint8_t mac[kMacLength];
    std::size_t mac_length = 0;
    const auto signing_key = key.signing_key();
    require(EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, signing_key.data(),
                      signing_key.size(), raw->data(), signed_length, mac, sizeof mac,
                      &mac_length) != nullptr,
            "OpenSSL computes an HMAC");
    if (CRYPTO_memcmp(mac, raw->data() + signed_length, kMacLength) != 0) return {};

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    require(
        context != nullptr && EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                                                 key.encryption_key().data(), raw->data() + 9) == 1,
        "OpenSSL starts AES-128-CBC");
    Bytes plaintext(cipher_length + kBlockLength);
    int written = 0;
    int final_written = 0;
    require(EVP_DecryptUpdate(context.get(), plaintext.data(), &written,
                              raw->data() + kHeaderLength, static_cast<int>(cipher_length)) == 1,
            "OpenSSL decrypts whole blocks");
    // OpenSSL refuses what is not PKCS #7 padding here.
    if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &final_written) != 1) {
        return {};
    }
    plaintext.resize(static_cast<std::size_t>(written + final_written));
    return {true, std::move(plaintext)};
}

}  // namespace cloakwing::fuzz
