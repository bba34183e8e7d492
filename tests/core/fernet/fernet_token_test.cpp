// The token the codec makes, checked against OpenSSL directly, and what it refuses.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <set>

#include "core/base64url/base64url.h"
#include "core/fernet/fernet.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// The decoded key has two halves of 16 bytes: the first signs, as in `hmac_sha256`, and the second
// encrypts, as in `aes_cbc`.
const Bytes kKeyBytes = *base64url::decode(kVectorKey);
// All sixteen bytes differ, so an IV written in the wrong order or at the wrong offset can't
// compare equal.
const FernetIv kIv = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255, 254, 253, 252, 251, 250};
// Past 2^32, so every byte of the 8-byte timestamp matters; and far in the future.
constexpr std::uint64_t kTime = 0x0000000123456789;

Fernet test_fernet() { return *Fernet::from_key(kVectorKey); }

Bytes hmac_sha256(std::span<const std::uint8_t> data) {
    Bytes mac(32);
    unsigned length = 0;
    // Only the first 16 key bytes go in, the signing half. Calling OpenSSL here keeps the expected
    // value independent of the codec under test.
    HMAC(EVP_sha256(), kKeyBytes.data(), 16, data.data(), data.size(), mac.data(), &length);
    return mac;
}

// AES-128-CBC with the encryption half of the key and no padding of its own.
Bytes aes_cbc(std::span<const std::uint8_t> data, const std::uint8_t* iv, bool encrypt) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // The extra block gives OpenSSL room to write; the final `resize` trims the buffer to the
    // bytes actually produced.
    Bytes out(data.size() + 16);
    int length = 0;
    int final_length = 0;
    EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, kKeyBytes.data() + 16, iv, encrypt);
    // With padding off, `data` must be a whole number of blocks. Decrypting then leaves the
    // padding bytes in the output for the tests to compare, and encrypting lets them choose
    // padding that a normal encryption would not produce.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_CipherUpdate(context, out.data(), &length, data.data(), static_cast<int>(data.size()));
    EVP_CipherFinal_ex(context, out.data() + length, &final_length);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<std::size_t>(length + final_length));
    return out;
}

// A correctly signed token around any version byte and ciphertext.
std::string signed_token(std::uint8_t version, std::span<const std::uint8_t> ciphertext) {
    // The version is followed by the time as 8 big-endian bytes, here 1. Nothing about `version`
    // or `ciphertext` is checked, so malformed tokens can be built.
    Bytes raw{version, 0, 0, 0, 0, 0, 0, 0, 1};
    raw.insert(raw.end(), kIv.begin(), kIv.end());
    raw.insert(raw.end(), ciphertext.begin(), ciphertext.end());
    // Taken before the HMAC itself is appended, because it covers only the bytes in front of it.
    const Bytes mac = hmac_sha256(raw);
    raw.insert(raw.end(), mac.begin(), mac.end());
    return base64url::encode(raw);
}

void expect_invalid_token(const Result<std::vector<std::uint8_t>>& result,
                          const std::string& what) {
    // A failed ASSERT leaves only this helper, not the calling test, and it keeps `failure()` from
    // being read on a success.
    ASSERT_FALSE(result.ok()) << what;
    EXPECT_EQ(result.failure().kind, Failure::Kind::invalid_token) << what;
    // The text stays empty, so a refusal doesn't tell which check failed.
    EXPECT_EQ(result.failure().text, "") << what;
}

TEST(FernetToken, LayoutIsVersionTimeIvCiphertextThenHmacOfAllBefore) {
    for (std::size_t length : {0, 5, 16, 33}) {
        SCOPED_TRACE(length);
        const Bytes plaintext = sample_bytes(length);
        const auto token = test_fernet().encrypt(plaintext, kIv, kTime);
        ASSERT_TRUE(token.ok());
        const Bytes raw = *base64url::decode(token.value());
        // The fixed parts are 1 + 8 + 16 + 32 = 57 bytes, and the padding always adds 1 to 16
        // bytes, which gives 73 for a short plaintext. Length 33 is padded to 48, so 57 + 48 =
        // 105, the same as 73 + 16 * 2.
        ASSERT_EQ(raw.size(), 73 + 16 * (length / 16));

        EXPECT_EQ(raw[0], 0x80);
        EXPECT_EQ(Bytes(raw.begin() + 1, raw.begin() + 9),
                  (Bytes{0, 0, 0, 1, 0x23, 0x45, 0x67, 0x89}));
        EXPECT_EQ(Bytes(raw.begin() + 9, raw.begin() + 25), Bytes(kIv.begin(), kIv.end()));
        const std::span<const std::uint8_t> signed_part(raw.data(), raw.size() - 32);
        EXPECT_EQ(Bytes(raw.end() - 32, raw.end()), hmac_sha256(signed_part));

        // PKCS #7: a whole block of padding when the length is a multiple of 16.
        Bytes expected = plaintext;
        // Length 33 gets 15 bytes of value 15; lengths 0 and 16 get 16 bytes of value 16.
        const std::size_t padding = 16 - length % 16;
        expected.insert(expected.end(), padding, static_cast<std::uint8_t>(padding));
        // The ciphertext starts at offset 25, after the version, time and IV, and the IV is read
        // from the token at offset 9. Because `aes_cbc` keeps the padding, this compares the
        // padding bytes too.
        EXPECT_EQ(aes_cbc(signed_part.subspan(25), raw.data() + 9, false), expected);
    }
}

// ---- the IV: fresh for every token ---------------------------------------------------

struct OpenedToken {
    Bytes iv;
    Bytes ciphertext;
};

// Only splits the token by offset, without checking its HMAC; the text must decode and hold at
// least a header and an HMAC.
OpenedToken opened(const std::string& token) {
    const Bytes raw = *base64url::decode(token);
    return {Bytes(raw.begin() + kFernetIvOffset, raw.begin() + kFernetHeaderLength),
            Bytes(raw.begin() + kFernetHeaderLength, raw.end() - 32)};
}

// Two equal blocks, so that a repeated IV would show as repeated ciphertext.
Bytes twice_the_same_block() {
    Bytes plaintext = sample_bytes(16);
    plaintext.insert(plaintext.end(), plaintext.begin(), plaintext.end());
    return plaintext;
}

// With one key and one second, only the IV keeps two encryptions of the same plaintext apart:
// without it, equal files and equal first blocks would show in the ciphertext.
TEST(FernetIv, TheSamePlaintextUnderTheSameKeyGivesAnotherIvAndCiphertextEveryTime) {
    const Bytes plaintext = twice_the_same_block();
    // Called without an IV or a time, `encrypt` has to supply both itself. The time is not part of
    // the ciphertext, so a clock tick between the two calls can't explain a difference there.
    const auto first = test_fernet().encrypt(plaintext);
    const auto second = test_fernet().encrypt(plaintext);
    ASSERT_TRUE(first.ok() && second.ok());
    const OpenedToken a = opened(first.value());
    const OpenedToken b = opened(second.value());
    EXPECT_NE(a.iv, b.iv);
    EXPECT_NE(a.ciphertext, b.ciphertext);
    // The first block depends only on the key, the IV and the first plaintext block, so it shows
    // the effect of the IV directly, with no chaining from earlier blocks.
    EXPECT_NE(Bytes(a.ciphertext.begin(), a.ciphertext.begin() + 16),
              Bytes(b.ciphertext.begin(), b.ciphertext.begin() + 16));
}

// Every byte of the IV is random, none constant, none left zero, across many tokens.
TEST(FernetIv, EveryByteOfTheIvVariesAcrossTokens) {
    constexpr std::size_t kTokens = 64;
    std::set<Bytes> ivs;
    // One set for each IV position, collecting the values seen there.
    std::vector<std::set<std::uint8_t>> values_at(kFernetIvLength);
    for (std::size_t i = 0; i < kTokens; ++i) {
        const auto token = test_fernet().encrypt(bytes_of("same"));
        ASSERT_TRUE(token.ok());
        const Bytes iv = opened(token.value()).iv;
        ivs.insert(iv);
        for (std::size_t at = 0; at < iv.size(); ++at) values_at[at].insert(iv[at]);
    }
    EXPECT_EQ(ivs.size(), kTokens);
    EXPECT_FALSE(ivs.contains(Bytes(kFernetIvLength, 0)));
    for (std::size_t at = 0; at < kFernetIvLength; ++at) {
        // A random byte would keep one value over 64 tokens with a chance of 256^-63, so this
        // won't fail by accident.
        EXPECT_GT(values_at[at].size(), 1u) << "IV byte " << at << " never changes";
    }
}

// The IV a token carries is the one its ciphertext was made with: its first block, decrypted
// by OpenSSL under that IV, is the plaintext's first block.
TEST(FernetIv, TheTokensIvIsTheOneItsCiphertextWasMadeWith) {
    const Bytes plaintext = twice_the_same_block();
    for (int i = 0; i < 4; ++i) {
        const auto token = test_fernet().encrypt(plaintext);
        ASSERT_TRUE(token.ok());
        const OpenedToken parts = opened(token.value());
        const Bytes first_block(parts.ciphertext.begin(), parts.ciphertext.begin() + 16);
        // CBC XORs the IV into the first block alone, so any wrong IV byte would change the
        // plaintext byte at the same position.
        EXPECT_EQ(aes_cbc(first_block, parts.iv.data(), false),
                  Bytes(plaintext.begin(), plaintext.begin() + 16));
    }
}

struct SizeCase {
    std::uint64_t plaintext;
    std::uint64_t file;  // salt and token text
};

TEST(FernetToken, SizesFollowThePlaintextLength) {
    // Up to 15 bytes give 73 raw bytes, or 25 Base64 groups: 100 characters and 16 of salt make
    // 116. At 16 bytes a further block gives 89 raw bytes, 120 characters and 136 in all.
    const SizeCase kSizes[] = {
        {0, 116}, {1, 116}, {15, 116}, {16, 136}, {31, 136}, {32, 156}, {1'000'000, 1'333'448}};
    for (const auto& [plaintext, file] : kSizes) {
        SCOPED_TRACE(plaintext);
        // The predicted length and the length of a real token are both held to the same number, so
        // the prediction can't drift from what `encrypt` writes.
        EXPECT_EQ(16 + fernet_token_length(plaintext), file);
        const auto token = test_fernet().encrypt(Bytes(plaintext, 'x'), kIv, kTime);
        ASSERT_TRUE(token.ok());
        EXPECT_EQ(16 + token.value().size(), file);
    }
}

TEST(FernetToken, OldAndFutureTokensDecryptSinceAgeIsNeverChecked) {
    // Zero and all bits set are the two ends of the 64-bit time field.
    for (std::uint64_t time : {std::uint64_t{0}, kTime, ~std::uint64_t{0}}) {
        const auto token = test_fernet().encrypt(bytes_of("hello"), kIv, time);
        ASSERT_TRUE(token.ok());
        const auto plaintext = test_fernet().decrypt(token.value());
        ASSERT_TRUE(plaintext.ok()) << time;
        EXPECT_EQ(text_of(plaintext.value()), "hello");
    }
}

TEST(FernetToken, EverySingleByteChangeOfTheTextFails) {
    const std::string token = test_fernet().encrypt(bytes_of("hello"), kIv, kTime).value();
    const Fernet fernet = test_fernet();
    int accepted = 0;
    for (std::size_t at = 0; at < token.size(); ++at) {
        // All byte values are tried, not just Base64 characters. In the last group the second
        // character carries four unused bits, so a decoder that ignored them would accept several
        // spellings of the same token.
        for (int c = 0; c < 256; ++c) {
            std::string changed = token;
            changed[at] = static_cast<char>(c);
            if (changed == token) continue;
            const auto result = fernet.decrypt(changed);
            if (result.ok() || result.failure().kind != Failure::Kind::invalid_token) {
                ADD_FAILURE() << "accepted or misreported: byte " << at << " set to " << c;
                // Stops at the sixth bad result, so that a broken decoder doesn't flood the log
                // with thousands of failures.
                if (++accepted > 5) return;
            }
        }
    }
}

TEST(FernetToken, TruncatedOrExtendedTextFails) {
    const std::string token = test_fernet().encrypt(bytes_of("hello"), kIv, kTime).value();
    // Starts at the empty text and stops one short of the full token. Cuts at a multiple of four
    // are still well-formed Base64, so they have to be refused for what they decode to.
    for (std::size_t length = 0; length < token.size(); ++length) {
        expect_invalid_token(test_fernet().decrypt(token.substr(0, length)),
                             "cut to " + std::to_string(length));
    }
    for (const std::string& tail :
         std::vector<std::string>{"A", "AAAA", "====", "\nA", " AAAA", "\n" + token, token}) {
        expect_invalid_token(test_fernet().decrypt(token + tail), "followed by " + tail);
    }
}

// As other Fernet implementations do: a final line break or blanks are not part of the token.
TEST(FernetToken, TrailingWhitespaceIsAccepted) {
    const Bytes plaintext = bytes_of("hello");
    const std::string token = test_fernet().encrypt(plaintext, kIv, kTime).value();
    for (const std::string tail : {"\n", "\r\n", " \t", "\n\n\n"}) {
        const auto decrypted = test_fernet().decrypt(token + tail);
        ASSERT_TRUE(decrypted.ok());
        EXPECT_EQ(decrypted.value(), plaintext);
    }
    expect_invalid_token(test_fernet().decrypt("\n" + token), "whitespace before");
}

TEST(FernetToken, SignedButMalformedTokensFail) {
    // Sixteen bytes of value 16 are exactly the padding of an empty plaintext, so this block is a
    // valid ciphertext.
    const Bytes block = aes_cbc(Bytes(16, 16), kIv.data(), true);  // a full padding block
    // Padding values run from 1 to 16, so 0 and 17 lie just outside the range at either end.
    const Bytes bad_padding_zero = aes_cbc(Bytes(16, 0), kIv.data(), true);
    const Bytes bad_padding_17 = aes_cbc(Bytes(16, 17), kIv.data(), true);
    // Shows that `signed_token` builds something the codec accepts, so each refusal below comes
    // from the one thing changed there and not from the helper.
    ASSERT_TRUE(test_fernet().decrypt(signed_token(0x80, block)).ok());  // the control case

    expect_invalid_token(test_fernet().decrypt(signed_token(0x81, block)), "version 0x81");
    expect_invalid_token(test_fernet().decrypt(signed_token(0x00, block)), "version 0x00");
    expect_invalid_token(test_fernet().decrypt(signed_token(0x80, {})), "no ciphertext");
    expect_invalid_token(test_fernet().decrypt(signed_token(0x80, std::span(block).first(15))),
                         "a partial block");
    // The HMAC is correct here, so the refusal has to come from the padding check after
    // decryption.
    expect_invalid_token(test_fernet().decrypt(signed_token(0x80, bad_padding_zero)), "padding 0");
    expect_invalid_token(test_fernet().decrypt(signed_token(0x80, bad_padding_17)), "padding 17");
}

TEST(FernetToken, AnotherKeyFails) {
    const std::string token = test_fernet().encrypt(bytes_of("hello"), kIv, kTime).value();
    Bytes other = kKeyBytes;
    // The encryption half stays the same, so the ciphertext would still decrypt properly; only the
    // HMAC check can refuse this token.
    other[0] ^= 1;  // the signing half
    expect_invalid_token(Fernet::from_key(base64url::encode(other))->decrypt(token), "other key");
}

}  // namespace
}  // namespace cloakwing::test
