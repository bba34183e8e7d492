// Two cores must change nothing but the speed: the same tokens, the same plaintexts, and the
// same refusals, at sizes that cross the batches the other thread takes.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/base/cores.h"
#include "core/fernet/fernet.h"
#include "core/fernet/fernet_stream.h"
#include "core/fernet/token_mac.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// Streams plaintexts and tokens through the Fernet encoder and decoder in pieces and compares the
// results with the one-shot call. Key, IV and time are fixed, so a token depends on the plaintext
// alone and two runs can be compared character by character. Two helpers carry the input through
// start, update and finish and gather the output; the tests vary length, piece size, cores and
// cipher engine around them. The last test bypasses the helpers because it must destroy both
// objects before finish.
const FernetIv kIv = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr std::uint64_t kTime = 1'700'000'000;
constexpr std::size_t kMiB = std::size_t{1} << 20;
// Around the batch the other thread takes, and several batches waiting at once.
constexpr std::size_t kLengths[] = {0, 1, 100, kMiB - 1, kMiB, kMiB + 1, 5 * kMiB + 7};
// The pieces a file reader hands over, and an odd size that cuts every boundary.
constexpr std::size_t kPieces[] = {kMiB, 65'537};

FernetKey test_key() { return *FernetKey::parse(bytes_of(kVectorKey)); }

// Empty plaintext makes no update call, so start and finish alone must yield a complete token.
// Checks here are EXPECT, since ASSERT cannot be used in a function that returns a value.
std::string encrypt_in_pieces(std::span<const std::uint8_t> plaintext, std::size_t piece,
                              Cores cores, CipherEngine engine = CipherEngine::fastest) {
    std::string token;
    auto encoder = FernetEncoder::start(test_key(), kIv, kTime, appending_to(token), cores, engine);
    EXPECT_TRUE(encoder.ok());
    for (std::size_t at = 0; at < plaintext.size(); at += piece) {
        EXPECT_TRUE(encoder.value()
                        .update(plaintext.subspan(at, std::min(piece, plaintext.size() - at)))
                        .ok());
    }
    EXPECT_TRUE(encoder.value().finish().ok());
    return token;
}

// Hands back the first failure from start, update or finish instead of asserting, so a test can
// inspect the refusal whichever step reports it. Plaintext gathered before a failure is dropped.
Result<Bytes> decrypt_in_pieces(std::string_view token, std::size_t piece, Cores cores) {
    Bytes plaintext;
    auto decoder = FernetDecoder::start(test_key(), appending_to(plaintext), cores);
    if (!decoder) return decoder.failure();
    for (std::size_t at = 0; at < token.size(); at += piece) {
        // substr shortens the last piece by itself; subspan in the encoder's loop does not, hence
        // the std::min there.
        if (auto status = decoder.value().update(token.substr(at, piece)); !status) {
            return status.failure();
        }
    }
    if (auto status = decoder.value().finish(); !status) return status.failure();
    return plaintext;
}

TEST(TwoCores, GiveTheSameTokensAndPlaintexts) {
    for (const std::size_t length : kLengths) {
        const Bytes plaintext = sample_bytes(length, static_cast<std::uint32_t>(length) + 3);
        const auto expected = Fernet(test_key()).encrypt(plaintext, kIv, kTime);
        ASSERT_TRUE(expected.ok());
        for (const std::size_t piece : kPieces) {
            SCOPED_TRACE("length " + std::to_string(length) + ", pieces of " +
                         std::to_string(piece));
            const std::string token = encrypt_in_pieces(plaintext, piece, Cores::two);
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both tokens on a mismatch,
            // and the longest run to about 7 MB.
            EXPECT_TRUE(token == expected.value()) << "the tokens differ";
            EXPECT_TRUE(encrypt_in_pieces(plaintext, piece, Cores::two, CipherEngine::openssl) ==
                        expected.value())
                << "OpenSSL's tokens differ";
            const auto decrypted = decrypt_in_pieces(token, piece, Cores::two);
            ASSERT_TRUE(decrypted.ok());
            EXPECT_TRUE(decrypted.value() == plaintext) << "the plaintexts differ";
        }
    }
}

TEST(TwoCores, RefuseWhatOneCoreRefuses) {
    const Bytes plaintext = sample_bytes(3 * kMiB + 5);
    const std::string token = encrypt_in_pieces(plaintext, kMiB, Cores::one);
    // Offsets count token characters, not plaintext bytes. The 3 MiB + 5 plaintext pads to
    // 3,145,744 bytes; with 25 of header and 32 of HMAC that encodes to 4,194,404 characters, so 2
    // MiB + 11 falls in the third piece fed to the decoder.
    const struct {
        const char* name;
        std::size_t at;  // the character changed
    } kChanges[] = {
        {"in the header", 2},
        {"in the first batch", kMiB / 2},
        {"in a later batch", 2 * kMiB + 11},
        {"in the HMAC", token.size() - 10},
    };
    for (const auto& change : kChanges) {
        SCOPED_TRACE(change.name);
        std::string damaged = token;
        // The replacement always differs and stays in the Base64url alphabet, so the token remains
        // well formed and the refusal has to come from the HMAC.
        damaged[change.at] = damaged[change.at] == 'A' ? 'B' : 'A';
        for (const Cores cores : {Cores::one, Cores::two}) {
            const auto decrypted = decrypt_in_pieces(damaged, kMiB, cores);
            ASSERT_FALSE(decrypted.ok());
            EXPECT_EQ(decrypted.failure().kind, Failure::Kind::invalid_token);
        }
    }
}

TEST(TokenMac, IsHmacSha256OfWhatItWasGiven) {
    const Bytes key = sample_bytes(16, 7);
    const Bytes message = sample_bytes(3 * kMiB + 1, 8);
    TokenMacValue expected{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(),
         expected.data(), &length);
    auto mac = TokenMac::start(key);
    ASSERT_TRUE(mac.ok());
    // 100,003 is not a multiple of SHA-256's 64-byte block, so updates end inside a block and the
    // state must carry over. The message takes 32 updates, the last one short.
    for (std::size_t at = 0; at < message.size(); at += 100'003) {
        ASSERT_TRUE(mac.value()
                        .update(std::span(message).subspan(
                            at, std::min<std::size_t>(100'003, message.size() - at)))
                        .ok());
    }
    const auto value = mac.value().finish();
    ASSERT_TRUE(value.ok());
    EXPECT_TRUE(value.value() == expected);
}

// A job abandoned half-way (a failure, a Cancel) must end the thread, not wait for it forever.
TEST(TwoCores, StopWhenAbandonedHalfWay) {
    const Bytes plaintext = sample_bytes(5 * kMiB + 3);
    std::string token;
    {
        // The token is declared outside this block because the encoder appends to it and must be
        // destroyed first. Leaving the block without finish is the abandonment under test.
        auto encoder =
            FernetEncoder::start(test_key(), kIv, kTime, appending_to(token), Cores::two);
        ASSERT_TRUE(encoder.ok());
        ASSERT_TRUE(encoder.value().update(plaintext).ok());
    }  // returns only once the thread is gone
    // A shorter token proves the job really was left incomplete.
    EXPECT_LT(token.size(), fernet_token_length(plaintext.size()));

    const std::string whole = encrypt_in_pieces(plaintext, kMiB, Cores::one);
    Bytes decrypted;
    {
        auto decoder = FernetDecoder::start(test_key(), appending_to(decrypted), Cores::two);
        ASSERT_TRUE(decoder.ok());
        ASSERT_TRUE(decoder.value().update(whole).ok());
    }
    EXPECT_LT(decrypted.size(), plaintext.size());
}

}  // namespace
}  // namespace cloakwing::test
