/*
 * Pairs salts with the keys derived from them, the salts coming either from the random source or
 * from the first bytes of an encrypted file. Both kinds go through prepare_keys, which answers
 * each salt in its own place, with a key or a failure, so callers can match results by index.
 */
#include "core/keys/prepared_key.h"

#include <algorithm>

#include "core/base/random.h"
#include "core/files/file_io.h"
#include "core/files/file_names.h"

namespace cloakwing {

Result<Salt> random_salt() {
    auto random = random_bytes(kSaltLength);
    if (!random) return random.failure();
    Salt salt{};
    std::copy(random.value().begin(), random.value().end(), salt.begin());
    return salt;
}

std::vector<Result<PreparedKey>> prepare_keys(std::string_view password_utf8,
                                              std::span<const Salt> salts) {
    constexpr std::size_t kSideBySide = 2;
    std::vector<Result<PreparedKey>> prepared;
    prepared.reserve(salts.size());
    std::size_t at = 0;
    // Five salts make the pairs 0-1 and 2-3, and the loop below derives number 4 alone. No salts
    // give an empty result.
    for (; at + kSideBySide <= salts.size(); at += kSideBySide) {
        auto pair = derive_key_pair(password_utf8, salts[at], salts[at + 1]);
        for (std::size_t i = 0; i < kSideBySide; ++i) {
            // A pair succeeds or fails as one, so its failure is entered for both salts to keep
            // the results aligned.
            if (!pair) {
                prepared.emplace_back(pair.failure());
            } else {
                prepared.emplace_back(PreparedKey{salts[at + i], std::move(pair.value()[i])});
            }
        }
    }
    for (; at < salts.size(); ++at) {
        auto key = derive_key_bytes(password_utf8, salts[at]);
        if (!key) {
            prepared.emplace_back(key.failure());
        } else {
            prepared.emplace_back(PreparedKey{salts[at], std::move(key).value()});
        }
    }
    return prepared;
}

Result<PreparedKey> prepare_key_to_encrypt(std::string_view password_utf8) {
    auto salt = random_salt();
    if (!salt) return salt.failure();
    // One salt always yields one result, so front() exists, and it may itself be a failure.
    return std::move(prepare_keys(password_utf8, std::span(&salt.value(), 1)).front());
}

std::optional<Salt> read_salt_ahead(const std::filesystem::path& path) {
    if (!is_encrypted_file_name(name_of(path))) return std::nullopt;
    auto input = InputFile::open(path);
    if (!input) return std::nullopt;
    Salt salt{};
    auto got = input.value().read(salt);
    // A short read would leave zeros at the end of the salt and lead to a key for the wrong salt.
    if (!got || got.value() != salt.size()) return std::nullopt;
    return salt;
}

}  // namespace cloakwing
