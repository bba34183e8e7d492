#include "core/keys/key_derivation.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "core/base64url/base64url.h"

namespace cloakwing {
namespace {

using sha256::Sha256Block;
using sha256::Sha256State;

constexpr std::size_t kHmacBlockLength = 64;
constexpr std::size_t kDigestLength = 32;
constexpr std::size_t kBlockIndexLength = 4;

template <class T>
void wipe(T& value) {
    OPENSSL_cleanse(&value, sizeof value);
}

// HMAC's view of the password: itself, zero-filled, or its digest when it is longer than a
// block.
using KeyBlock = std::array<std::uint8_t, kHmacBlockLength>;

KeyBlock key_block_of(std::span<const std::uint8_t> password) {
    KeyBlock block{};
    if (password.size() > block.size()) {
        SHA256(password.data(), password.size(), block.data());
    } else {
        std::copy(password.begin(), password.end(), block.begin());
    }
    return block;
}

}  // namespace

Result<SecretBytes> pbkdf2_hmac_sha256(std::span<const std::uint8_t> password,
                                       std::span<const std::uint8_t> salt, int iterations,
                                       std::size_t length, sha256::Kernel kernel) {
    if (iterations < 1) return Failure::internal("key derivation needs at least one iteration");
    if (salt.size() > INT_MAX - kBlockIndexLength || length > INT_MAX) {
        return Failure::internal("key derivation input is too long");
    }
    KeyBlock key = key_block_of(password);
    sha256::HmacPads pads = sha256::hmac_pads(key, kernel);

    // The first round of each output block hashes the salt and the block's index; it runs once
    // per block, so OpenSSL's HMAC does it. Only the rounds after it need to be fast.
    std::vector<std::uint8_t> salted(salt.begin(), salt.end());
    salted.resize(salt.size() + kBlockIndexLength);
    SecretBytes out(length);
    std::array<std::uint8_t, kDigestLength> first{};
    bool ok = true;
    for (std::size_t at = 0, index = 1; ok && at < length; at += kDigestLength, ++index) {
        for (std::size_t b = 0; b < kBlockIndexLength; ++b) {
            salted[salt.size() + b] = static_cast<std::uint8_t>(index >> (24 - 8 * b));
        }
        unsigned first_length = 0;
        // The zero-filled key block is the HMAC key that the password stands for.
        ok = HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), salted.data(),
                  salted.size(), first.data(), &first_length) != nullptr;
        Sha256State sum = sha256::state_of(first.data());
        sha256::chain_rounds(pads.inner, pads.outer, sum, sum,
                             static_cast<std::uint64_t>(iterations - 1), kernel);
        sha256::write_digest(sum, first.data());
        const std::size_t take = std::min(kDigestLength, length - at);
        std::copy_n(first.begin(), take, out.begin() + static_cast<std::ptrdiff_t>(at));
        wipe(sum);
    }
    wipe(first);
    wipe(key);
    wipe(pads);
    if (!ok) return Failure::internal("key derivation failed");
    return out;
}

Result<SecretBytes> pbkdf2_hmac_sha256(std::span<const std::uint8_t> password,
                                       std::span<const std::uint8_t> salt, int iterations,
                                       std::size_t length) {
    return pbkdf2_hmac_sha256(password, salt, iterations, length, sha256::fastest_kernel());
}

Result<SecretBytes> derive_key_bytes(std::string_view password_utf8,
                                     std::span<const std::uint8_t> salt) {
    const SecretBytes password = secret_from(password_utf8);
    return pbkdf2_hmac_sha256(password, salt, kKeyDerivationIterations, kDerivedKeyLength);
}

Result<SecretBytes> derive_key(std::span<const std::uint8_t> password,
                               std::span<const std::uint8_t> salt) {
    auto raw = pbkdf2_hmac_sha256(password, salt, kKeyDerivationIterations, kDerivedKeyLength);
    if (!raw) return raw.failure();
    SecretBytes key(base64url::encoded_length(kDerivedKeyLength));
    key.resize(base64url::encode_to(raw.value(), reinterpret_cast<char*>(key.data())));
    return key;
}

Result<SecretBytes> derive_key(std::string_view password_utf8, std::span<const std::uint8_t> salt) {
    const SecretBytes password = secret_from(password_utf8);
    return derive_key(std::span<const std::uint8_t>(password), salt);
}

namespace {

// U1 of the first output block: HMAC over the salt and the block index 1.
bool first_round(const KeyBlock& key, std::span<const std::uint8_t> salt, Sha256State& u) {
    std::vector<std::uint8_t> salted(salt.begin(), salt.end());
    salted.insert(salted.end(), {0, 0, 0, 1});
    std::array<std::uint8_t, kDigestLength> digest{};
    unsigned digest_length = 0;
    const bool ok = HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), salted.data(),
                         salted.size(), digest.data(), &digest_length) != nullptr;
    u = sha256::state_of(digest.data());
    wipe(digest);
    return ok;
}

SecretBytes key_bytes_of(const Sha256State& block) {
    SecretBytes key(kDerivedKeyLength);
    sha256::write_digest(block, key.data());
    return key;
}

}  // namespace

Result<std::array<SecretBytes, 2>> derive_key_pair(std::string_view password_utf8,
                                                   std::span<const std::uint8_t> first_salt,
                                                   std::span<const std::uint8_t> second_salt) {
    static_assert(kDerivedKeyLength == kDigestLength, "a key is one PBKDF2 output block");
    const SecretBytes password = secret_from(password_utf8);
    const sha256::Kernel kernel = sha256::fastest_kernel();
    KeyBlock key = key_block_of(password);
    sha256::HmacPads pads = sha256::hmac_pads(key, kernel);
    sha256::ChainPair blocks{};
    const bool ok =
        first_round(key, first_salt, blocks[0]) && first_round(key, second_salt, blocks[1]);
    if (ok) {
        sha256::chain_round_pairs(pads.inner, pads.outer, blocks, kKeyDerivationIterations - 1,
                                  kernel);
    }
    std::array<SecretBytes, 2> keys{key_bytes_of(blocks[0]), key_bytes_of(blocks[1])};
    wipe(blocks);
    wipe(key);
    wipe(pads);
    if (!ok) return Failure::internal("key derivation failed");
    return keys;
}

}  // namespace cloakwing
