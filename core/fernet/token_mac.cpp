#include "core/fernet/token_mac.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

#include <utility>

namespace cloakwing {
namespace {

Failure mac_failure() { return Failure::internal("the crypto library could not run HMAC-SHA256"); }

}  // namespace

Result<TokenMac> TokenMac::start(std::span<const std::uint8_t> signing_key) {
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* context = hmac != nullptr ? EVP_MAC_CTX_new(hmac) : nullptr;
    EVP_MAC_free(hmac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    if (context == nullptr ||
        EVP_MAC_init(context, signing_key.data(), signing_key.size(), params) != 1) {
        EVP_MAC_CTX_free(context);
        return mac_failure();
    }
    return TokenMac(context);
}

TokenMac::TokenMac(TokenMac&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}

TokenMac::~TokenMac() { EVP_MAC_CTX_free(context_); }

Status TokenMac::update(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || EVP_MAC_update(context_, bytes.data(), bytes.size()) == 1) {
        return success();
    }
    return mac_failure();
}

Result<TokenMacValue> TokenMac::finish() {
    TokenMacValue value{};
    std::size_t length = 0;
    if (EVP_MAC_final(context_, value.data(), &length, value.size()) != 1 ||
        length != value.size()) {
        return mac_failure();
    }
    return value;
}

}  // namespace cloakwing
