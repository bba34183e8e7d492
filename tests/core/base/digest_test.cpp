// The digest an output is proven by: the same bytes give the same digest however they are cut,
// and a change anywhere, or another key, gives another.
#include "core/base/digest.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

Digest digest_in_pieces(const DigestKey& key, std::span<const std::uint8_t> bytes,
                        std::size_t piece) {
    ContentDigest digest(key);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        digest.update(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    }
    return digest.finish();
}

TEST(ContentDigest, IsTheSameHoweverTheBytesAreCut) {
    const DigestKey key = new_digest_key().value();
    const Bytes bytes = sample_bytes(100'003);
    const Digest whole = digest_in_pieces(key, bytes, bytes.size());
    for (const std::size_t piece : {1u, 15u, 16u, 17u, 4096u, 65'537u}) {
        EXPECT_EQ(digest_in_pieces(key, bytes, piece), whole) << piece;
    }
}

TEST(ContentDigest, ChangesWithAnyByteTheLengthAndTheKey) {
    const DigestKey key = new_digest_key().value();
    const Bytes bytes = sample_bytes(5000);
    const Digest original = digest_in_pieces(key, bytes, 512);
    for (const std::size_t at : {0u, 15u, 16u, 2500u, 4999u}) {
        Bytes changed = bytes;
        changed[at] ^= 0x01;
        EXPECT_NE(digest_in_pieces(key, changed, 512), original) << at;
    }
    const Bytes longer = [&] {
        Bytes b = bytes;
        b.push_back(0);  // a trailing zero byte is no block of padding
        return b;
    }();
    EXPECT_NE(digest_in_pieces(key, longer, 512), original);
    EXPECT_NE(digest_in_pieces(new_digest_key().value(), bytes, 512), original);
}

}  // namespace
}  // namespace cloakwing::test
