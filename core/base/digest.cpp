#include "core/base/digest.h"

#include <openssl/evp.h>

#include <new>

namespace cloakwing {

struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

namespace {

// Only memory can make these fail; it then fails as any allocation does.
void must(int openssl_result) {
    if (openssl_result != 1) throw std::bad_alloc();
}

}  // namespace

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    if (context_->md == nullptr) throw std::bad_alloc();
    must(EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr));
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
    must(EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()));
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    must(EVP_DigestFinal_ex(context_->md, digest.data(), &length));
    must(EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr));
    return digest;
}

}  // namespace cloakwing
