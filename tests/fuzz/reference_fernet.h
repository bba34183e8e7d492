#pragma once
// Fernet decryption written plainly on OpenSSL's one-shot calls (HMAC by EVP_Q_mac, AES-128-CBC
// with OpenSSL's own padding check), sharing no code with Cloakwing's codec, to hold the
// streaming decoder to.

#include <string_view>

#include "core/fernet/fernet_key.h"
#include "tests/fuzz/token_forge.h"

namespace cloakwing::fuzz {

// Accepts a strict Base64url token, whitespace after it allowed, whose version byte, length
// and HMAC are right and whose padding is PKCS #7; the age is never checked.
DecryptAnswer reference_decrypt(const FernetKey& key, std::string_view text);

}  // namespace cloakwing::fuzz
