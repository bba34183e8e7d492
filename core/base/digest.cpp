#include "core/base/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <new>

namespace cloakwing {

struct ContentDigest::Context {
    EVP_CIPHER_CTX* gcm = EVP_CIPHER_CTX_new();
    ~Context() { EVP_CIPHER_CTX_free(gcm); }
};

namespace {

// Only memory can make these fail; it then fails as any allocation does.
void must(int openssl_result) {
    if (openssl_result != 1) throw std::bad_alloc();
}

// The key is new for every comparison, so one nonce serves.
constexpr std::array<std::uint8_t, 12> kNonce{};

}  // namespace

Result<DigestKey> new_digest_key() {
    DigestKey key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        return Failure::internal("the system's random source failed");
    }
    return key;
}

ContentDigest::ContentDigest(const DigestKey& key) : context_(std::make_unique<Context>()) {
    if (context_->gcm == nullptr) throw std::bad_alloc();
    must(EVP_EncryptInit_ex(context_->gcm, EVP_aes_128_gcm(), nullptr, key.data(), kNonce.data()));
}

ContentDigest::ContentDigest(ContentDigest&&) noexcept = default;
ContentDigest& ContentDigest::operator=(ContentDigest&&) noexcept = default;
ContentDigest::~ContentDigest() = default;

void ContentDigest::update(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kLargest = std::numeric_limits<int>::max() / 2;
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), kLargest);
        int length = 0;
        // Associated data only: nothing is encrypted, GHASH takes the bytes.
        must(EVP_EncryptUpdate(context_->gcm, nullptr, &length, bytes.data(),
                               static_cast<int>(piece)));
        bytes = bytes.subspan(piece);
    }
}

Digest ContentDigest::finish() {
    int length = 0;
    must(EVP_EncryptFinal_ex(context_->gcm, nullptr, &length));
    Digest digest{};
    must(EVP_CIPHER_CTX_ctrl(context_->gcm, EVP_CTRL_GCM_GET_TAG, static_cast<int>(digest.size()),
                             digest.data()));
    return digest;
}

}  // namespace cloakwing
