#pragma once
// What a file's bytes were, to hold against what a second reading of them gives: GHASH under
// a key drawn for the comparison, through OpenSSL's AES-GCM with the bytes as its associated
// data. A disk cannot know the key, so bytes it gives back changed match with a chance of
// about their length in blocks over 2^128, as good as a cryptographic digest here; and it
// runs on the processor's carry-less multiply, many times faster than SHA-256.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "core/base/result.h"

namespace cloakwing {

using DigestKey = std::array<std::uint8_t, 16>;
using Digest = std::array<std::uint8_t, 16>;

// A key for one comparison: both digests to be compared take the same one.
Result<DigestKey> new_digest_key();

class ContentDigest {
  public:
    explicit ContentDigest(const DigestKey& key);
    ContentDigest(ContentDigest&&) noexcept;
    ContentDigest& operator=(ContentDigest&&) noexcept;
    ~ContentDigest();

    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything given; the object is done with then.
    Digest finish();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace cloakwing
