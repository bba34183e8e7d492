#include "key_derivation.h"

#include <openssl/evp.h>

#include <climits>

#include "base64url.h"

namespace cloakwing {

Result<SecretBytes> pbkdf2_hmac_sha256(std::span<const std::uint8_t> password,
                                       std::span<const std::uint8_t> salt, int iterations,
                                       std::size_t length) {
    if (password.size() > INT_MAX || salt.size() > INT_MAX || length > INT_MAX) {
        return Failure::internal("key derivation input is too long");
    }
    SecretBytes key(length);
    // OpenSSL wants a non-null pointer even for an empty password.
    static const char empty = 0;
    const char* pass = password.empty() ? &empty : reinterpret_cast<const char*>(password.data());
    if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(length), key.data()) != 1) {
        return Failure::internal("key derivation failed");
    }
    return key;
}

Result<SecretBytes> derive_key(std::span<const std::uint8_t> password,
                               std::span<const std::uint8_t> salt) {
    auto raw = pbkdf2_hmac_sha256(password, salt, kKeyDerivationIterations, kDerivedKeyLength);
    if (!raw) return raw.failure();
    SecretBytes key(base64url::encoded_length(kDerivedKeyLength) + 1);
    key.resize(base64url::encode_to(raw.value(), reinterpret_cast<char*>(key.data())));
    return key;
}

Result<SecretBytes> derive_key(std::string_view password_utf8, std::span<const std::uint8_t> salt) {
    const SecretBytes password = secret_from(password_utf8);
    return derive_key(std::span<const std::uint8_t>(password), salt);
}

}  // namespace cloakwing
