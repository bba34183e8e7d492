/*
 * Encrypts and decrypts whole tokens in memory by driving the streaming coders with sinks that
 * append to a local buffer. Each call starts its own coder, feeds it everything in one update,
 * then calls finish, which completes the token or checks it. Calls share nothing but the key,
 * which they only read.
 */
#include "core/fernet/fernet.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <chrono>

namespace cloakwing {

std::optional<Fernet> Fernet::from_key(std::string_view key_text) {
    auto key =
        FernetKey::parse({reinterpret_cast<const std::uint8_t*>(key_text.data()), key_text.size()});
    if (!key) return std::nullopt;
    return Fernet(std::move(*key));
}

std::uint64_t current_unix_time() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives 0; cast to unsigned, -1 would become an enormous timestamp.
    return static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

Result<std::string> Fernet::encrypt(std::span<const std::uint8_t> plaintext) const {
    auto iv = random_iv();
    if (!iv) return iv.failure();
    return encrypt(plaintext, iv.value(), current_unix_time());
}

Result<std::string> Fernet::encrypt(std::span<const std::uint8_t> plaintext, const FernetIv& iv,
                                    std::uint64_t timestamp) const {
    std::string token;
    // An empty plaintext still makes 73 raw bytes: 25 of header, 16 of padding, 32 of HMAC.
    token.reserve(fernet_token_length(plaintext.size()));
    auto encoder = FernetEncoder::start(key_, iv, timestamp, [&token](std::string_view text) {
        token += text;
        return success();
    });
    if (!encoder) return encoder.failure();
    if (auto status = encoder.value().update(plaintext); !status) return status.failure();
    if (auto status = encoder.value().finish(); !status) return status.failure();
    return token;
}

Result<std::vector<std::uint8_t>> Fernet::decrypt(std::string_view token) const {
    std::vector<std::uint8_t> plaintext;
    // Room for all of it at once: a vector that grows leaves copies behind that nobody wipes.
    plaintext.reserve(base64url::decoded_capacity(token.size()));
    auto decoder =
        FernetDecoder::start(key_, [&plaintext](std::span<const std::uint8_t> decrypted) {
            plaintext.insert(plaintext.end(), decrypted.begin(), decrypted.end());
            return success();
        });
    if (!decoder) return decoder.failure();
    auto status = decoder.value().update(token);
    if (status) status = decoder.value().finish();
    if (!status) {
        // The decoder can hand over plaintext before finish has checked the HMAC, so a failure may
        // leave bytes here.
        OPENSSL_cleanse(plaintext.data(), plaintext.size());  // unauthenticated: never released
        return status.failure();
    }
    return plaintext;
}

}  // namespace cloakwing
