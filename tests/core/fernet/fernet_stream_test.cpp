// Feeding the encoder or decoder in pieces must give exactly what the whole buffer gives,
// wherever the pieces cut Base64 groups, AES blocks or the HMAC, and the one-pass kernel must
// give what OpenSSL gives.
#include "core/fernet/fernet_stream.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/fernet/fernet.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// With the IV and the time fixed, encrypting the same plaintext gives the same token each time,
// which is what lets separately made tokens be compared as text.
const FernetIv kIv = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::uint64_t kTime = 1'700'000'000;
// The lengths sit on and beside the 16-byte block boundaries: 15, 16 and 17, then 31, 32 and 33.
// Length 0 leaves a block of padding as the only ciphertext.
constexpr std::size_t kLengths[] = {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 100, 1000};

FernetKey test_key() { return *FernetKey::parse(bytes_of(kVectorKey)); }

struct Split {
    const char* name;
    // At least one size must be above zero, or `cut` would loop forever on input that isn't empty.
    std::vector<std::size_t> sizes;  // piece sizes, repeated until the input runs out
};

template <class T>
std::vector<std::span<const T>> cut(std::span<const T> whole, const Split& split) {
    // The pieces are views into `whole`, so its buffer must outlive them. Empty input gives no
    // pieces at all, so `finish` then runs without any `update` before it.
    std::vector<std::span<const T>> pieces;
    for (std::size_t at = 0, i = 0; at < whole.size(); ++i) {
        // A size of 0 gives an empty piece and moves only `i`. The last piece is cut down to what
        // is left: 20 bytes under {0, 13, 0, 2} become pieces of 0, 13, 0, 2, 0 and 5.
        const std::size_t take = std::min(split.sizes[i % split.sizes.size()], whole.size() - at);
        pieces.push_back(whole.subspan(at, take));
        at += take;
    }
    return pieces;
}

// Base64 groups are 4 characters and AES blocks 16 bytes, so sizes 4 and 16 end pieces on those
// boundaries while 3 and 17 drift across them: pieces of 17 end 1, 2, 3 and so on bytes into a
// block. The maximum size is clamped by `cut` to the whole input.
const Split kSplits[] = {
    {"one byte", {1}},
    {"three", {3}},
    {"four", {4}},
    {"a block", {16}},
    {"a block and one", {17}},
    {"odd mix", {1, 2, 5, 7, 31, 64}},
    {"empty pieces between", {0, 13, 0, 2}},
    {"whole", {std::numeric_limits<std::size_t>::max()}},
};

TEST(FernetStream, EncoderGivesTheWholeBufferToken) {
    for (std::size_t length : kLengths) {
        const Bytes plaintext = sample_bytes(length, static_cast<std::uint32_t>(length));
        // The token made in one call is the reference for every split and both engines of this
        // length, so the engines are also held equal to each other.
        const auto expected = Fernet(test_key()).encrypt(plaintext, kIv, kTime);
        ASSERT_TRUE(expected.ok());
        for (const Split& split : kSplits) {
            for (const CipherEngine engine : {CipherEngine::fastest, CipherEngine::openssl}) {
                SCOPED_TRACE(std::string(split.name) + ", length " + std::to_string(length) +
                             (engine == CipherEngine::openssl ? ", OpenSSL" : ", fastest"));
                // Declared before the encoder that appends to it, so it is destroyed after it.
                std::string token;
                auto encoder = FernetEncoder::start(test_key(), kIv, kTime, appending_to(token),
                                                    Cores::one, engine);
                ASSERT_TRUE(encoder.ok());
                for (auto piece : cut<std::uint8_t>(plaintext, split)) {
                    ASSERT_TRUE(encoder.value().update(piece).ok());
                }
                // Padding and the HMAC depend on where the input ends, so the token is complete
                // only after `finish`, and is compared only then.
                ASSERT_TRUE(encoder.value().finish().ok());
                EXPECT_EQ(token, expected.value());
            }
        }
    }
}

TEST(FernetStream, DecoderGivesThePlaintextForAnySplitOfTheText) {
    for (std::size_t length : kLengths) {
        const Bytes plaintext = sample_bytes(length, static_cast<std::uint32_t>(length));
        const std::string token = Fernet(test_key()).encrypt(plaintext, kIv, kTime).value();
        for (const Split& split : kSplits) {
            SCOPED_TRACE(std::string(split.name) + ", length " + std::to_string(length));
            Bytes out;
            auto decoder = FernetDecoder::start(test_key(), appending_to(out));
            ASSERT_TRUE(decoder.ok());
            for (auto piece : cut<char>(token, split)) {
                ASSERT_TRUE(decoder.value().update({piece.data(), piece.size()}).ok());
            }
            // The HMAC is the last 32 bytes of the token and covers all before it, so only the end
            // of the input can confirm the plaintext already handed out.
            ASSERT_TRUE(decoder.value().finish().ok());
            EXPECT_EQ(out, plaintext);
        }
    }
}

// The first failure sticks: no later call may succeed.
TEST(FernetStream, DecoderRejectsDamageWhateverTheSplit) {
    // 100 bytes of plaintext make 73 + 16 * 6 = 169 raw bytes, which is 228 characters ending in
    // two padding characters.
    const std::string token = Fernet(test_key()).encrypt(sample_bytes(100), kIv, kTime).value();
    std::string other_version = token;
    // The version byte 0x80 makes the first character 'g'. An 'h' raises the sixth bit and turns
    // the version into 0x84.
    other_version[0] = 'h';
    std::string other_hmac = token;
    // The first character of the last group holds the top six bits of the last HMAC byte. Choosing
    // between 'A' and 'B' ensures that the character really changes.
    other_hmac[token.size() - 4] = other_hmac[token.size() - 4] == 'A' ? 'B' : 'A';
    // Dropping four characters leaves well-formed Base64 of 168 bytes, while dropping one leaves
    // an incomplete group.
    const std::string kDamaged[] = {other_version, other_hmac, token.substr(0, token.size() - 4),
                                    token.substr(0, token.size() - 1), token + "AAAA"};
    for (const std::string& damaged : kDamaged) {
        for (const Split& split : kSplits) {
            SCOPED_TRACE(std::string(split.name) + ": " + damaged);
            Bytes out;
            auto decoder = FernetDecoder::start(test_key(), appending_to(out));
            ASSERT_TRUE(decoder.ok());
            bool failed = false;
            // Feeding goes on after a failure on purpose, since a later `update` that succeeded
            // would show that the decoder had forgotten it.
            for (auto piece : cut<char>(damaged, split)) {
                const auto status = decoder.value().update({piece.data(), piece.size()});
                EXPECT_FALSE(failed && status.ok()) << "a failure did not stick";
                failed = failed || !status.ok();
            }
            // Some damage can be noticed only at the end, and some earlier during an `update`. In
            // both cases `finish` must report the same kind.
            const auto status = decoder.value().finish();
            ASSERT_FALSE(status.ok());
            EXPECT_EQ(status.failure().kind, Failure::Kind::invalid_token);
        }
    }
}

// Decodes `text` in the pieces `split` cuts it into; the plaintext, or the first failure.
Result<Bytes> decode_in_pieces(std::string_view text, const Split& split) {
    // Handed back only after `finish` succeeds; on a failure the plaintext gathered so far is
    // dropped.
    Bytes out;
    auto decoder = FernetDecoder::start(test_key(), appending_to(out));
    if (!decoder) return decoder.failure();
    for (auto piece : cut<char>(std::span(text.data(), text.size()), split)) {
        if (auto status = decoder.value().update({piece.data(), piece.size()}); !status) {
            return status.failure();
        }
    }
    if (auto status = decoder.value().finish(); !status) return status.failure();
    return out;
}

// A token saved with a final line break, or blanks after it, is still the token. Plaintext
// lengths 0, 16 and 32 end the text with two, one and no padding characters.
TEST(FernetStream, DecoderAcceptsTrailingWhitespaceWhateverTheSplit) {
    // The fourth tail has seven characters, more than a Base64 group, so the whitespace reaches
    // past one group even when it starts on a boundary.
    const char* const kTails[] = {"\n", "\r\n", " ", "\t \n\n\n\n\n", "\v\f"};
    for (std::size_t length : {0, 16, 32, 100}) {
        const Bytes plaintext = sample_bytes(length, static_cast<std::uint32_t>(length));
        const std::string token = Fernet(test_key()).encrypt(plaintext, kIv, kTime).value();
        for (const char* tail : kTails) {
            for (const Split& split : kSplits) {
                SCOPED_TRACE(std::string(split.name) + ", length " + std::to_string(length));
                const auto decoded = decode_in_pieces(token + tail, split);
                ASSERT_TRUE(decoded.ok());
                EXPECT_EQ(decoded.value(), plaintext);
            }
        }
    }
}

TEST(FernetStream, DecoderRefusesWhitespaceBeforeOrInsideTheToken) {
    const std::string token = Fernet(test_key()).encrypt(sample_bytes(100), kIv, kTime).value();
    // Each text breaks the rule that whitespace may only follow a complete token. Offset 8 is a
    // group boundary and offset 9 is one character into the next group. In the cut group, a line
    // break stands where the second padding character was and must not count as padding.
    const struct {
        std::string text;
        const char* why;
    } kCases[] = {
        {"\n" + token, "before"},
        {" " + token, "a blank before"},
        {token.substr(0, 8) + "\n" + token.substr(8), "at a group boundary"},
        {token.substr(0, 9) + " " + token.substr(9), "inside a group"},
        {token.substr(0, token.size() - 4) + "\n" + token.substr(token.size() - 4),
         "before the last group"},
        {token + "\nAAAA", "text after the whitespace"},
        {token + " \n=", "padding after the whitespace"},
        {token.substr(0, token.size() - 1) + "\n", "a cut group before it"},
        {"\n\n", "whitespace only"},
    };
    for (const auto& [text, why] : kCases) {
        for (const Split& split : kSplits) {
            SCOPED_TRACE(std::string(why) + ", " + split.name);
            const auto decoded = decode_in_pieces(text, split);
            ASSERT_FALSE(decoded.ok());
            EXPECT_EQ(decoded.failure().kind, Failure::Kind::invalid_token);
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
