#include "core/fernet/fernet_key.h"

#include <openssl/crypto.h>

#include "core/base64url/base64url.h"

namespace cloakwing {

std::optional<FernetKey> FernetKey::parse(std::span<const std::uint8_t> key_text) {
    std::string_view text(reinterpret_cast<const char*>(key_text.data()), key_text.size());
    auto decoded = base64url::decode(text);
    if (!decoded) return std::nullopt;
    SecretBytes bytes(decoded->begin(), decoded->end());
    OPENSSL_cleanse(decoded->data(), decoded->size());
    if (bytes.size() != 32) return std::nullopt;
    return FernetKey(std::move(bytes));
}

}  // namespace cloakwing
