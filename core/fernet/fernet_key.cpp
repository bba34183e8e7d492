/*
 * Turns key text into 32 bytes, reporting bad text as an empty result, while the constructor
 * treats a wrong length as a broken precondition.
 */
#include "core/fernet/fernet_key.h"

#include "core/base/check.h"
#include "core/base64url/base64url.h"

namespace cloakwing {

FernetKey::FernetKey(SecretBytes bytes) : bytes_(std::move(bytes)) {
    CLOAKWING_EXPECTS(bytes_.size() == kLength, "a Fernet key is 32 bytes");
}

std::optional<FernetKey> FernetKey::parse(std::span<const std::uint8_t> key_text) {
    const std::string_view text(reinterpret_cast<const char*>(key_text.data()), key_text.size());
    SecretBytes bytes(base64url::decoded_capacity(text.size()));
    const auto length =
        base64url::decode_to(text, base64url::Padding::allowed_at_end, bytes.data());
    // Text that decodes without error to, say, 31 bytes must stop here, before the constructor's
    // check.
    if (!length || *length != kLength) return std::nullopt;
    bytes.resize(*length);
    return FernetKey(std::move(bytes));
}

}  // namespace cloakwing
