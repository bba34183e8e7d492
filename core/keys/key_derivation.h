#pragma once
// core/keys: keys from passwords: PBKDF2-HMAC-SHA256, salts with their keys prepared, and keys
// made ahead on other threads. Uses core/base, core/base64url (the key's text form) and core/files
// (a salt read ahead).
//
// The key that seals a file is never stored: it comes from the password and the file's salt.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/result.h"
#include "core/base/secret_bytes.h"
#include "core/kernels/sha256_kernels.h"

namespace cloakwing {

constexpr int kKeyDerivationIterations = 100000;
constexpr std::size_t kSaltLength = 16;
constexpr std::size_t kDerivedKeyLength = 32;

// PBKDF2 with HMAC-SHA256 as its pseudo-random function, on the fastest kernel this
// processor has. Gives the same bytes as OpenSSL's PKCS5_PBKDF2_HMAC.
Result<SecretBytes> pbkdf2_hmac_sha256(std::span<const std::uint8_t> password,
                                       std::span<const std::uint8_t> salt, int iterations,
                                       std::size_t length);
// The same on a chosen kernel, so that each can be checked against the other.
Result<SecretBytes> pbkdf2_hmac_sha256(std::span<const std::uint8_t> password,
                                       std::span<const std::uint8_t> salt, int iterations,
                                       std::size_t length, sha256::Kernel kernel);

// The Fernet key for a file: the kDerivedKeyLength bytes of PBKDF2-HMAC-SHA256 (100000
// iterations) over the password's UTF-8 bytes and the file's salt. This is the form the
// cipher takes.
Result<SecretBytes> derive_key_bytes(std::string_view password_utf8,
                                     std::span<const std::uint8_t> salt);

// The same key written as 44 characters of URL-safe Base64, the text form published key
// vectors use.
Result<SecretBytes> derive_key(std::span<const std::uint8_t> password,
                               std::span<const std::uint8_t> salt);
Result<SecretBytes> derive_key(std::string_view password_utf8, std::span<const std::uint8_t> salt);

// The keys (as bytes) of two salts under one password, derived side by side: the same keys as
// two derive_key_bytes calls, in well under twice the time of one on processors with SHA
// instructions.
Result<std::array<SecretBytes, 2>> derive_key_pair(std::string_view password_utf8,
                                                   std::span<const std::uint8_t> first_salt,
                                                   std::span<const std::uint8_t> second_salt);

}  // namespace cloakwing
