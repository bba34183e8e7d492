#pragma once
// A file's salt with the key derived from it, made before the file's turn comes so that
// the costly derivation can run on another core while an earlier file is written.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/secret_bytes.h"
#include "core/keys/key_derivation.h"

namespace cloakwing {

using Salt = std::array<std::uint8_t, kSaltLength>;

struct PreparedKey {
    Salt salt{};
    SecretBytes key;  // derive_key_bytes(password, salt)

    // A key read ahead is only good for the salt it was derived from: the file may have been
    // replaced since.
    bool is_for(std::span<const std::uint8_t> file_salt) const {
        return std::equal(salt.begin(), salt.end(), file_salt.begin(), file_salt.end());
    }
};

// What was made ahead for one file: its key, none (the file takes the usual path), or a
// failure that is that file's failure.
using MadeAhead = Result<std::optional<PreparedKey>>;

Result<Salt> random_salt();

// The keys of `salts`, in order, derived two at a time side by side.
std::vector<Result<PreparedKey>> prepare_keys(std::string_view password_utf8,
                                              std::span<const Salt> salts);

// A fresh random salt and its key, for a file to be encrypted.
Result<PreparedKey> prepare_key_to_encrypt(std::string_view password_utf8);

// The salt at the start of the ".enc" file at `path`, or none when the file cannot be read
// ahead (missing, no regular file, shorter than a salt, not named ".enc"): its own turn then
// reports that as usual.
std::optional<Salt> read_salt_ahead(const std::filesystem::path& path);

}  // namespace cloakwing
