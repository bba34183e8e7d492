#include "core/base64url/base64url.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

struct Encoding {
    std::string plain;
    std::string text;
};

// RFC 4648, section 10, plus bytes whose text differs between the standard and URL-safe
// alphabets (section 5).
const Encoding kEncodings[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\xfb\xff", "-_8="},
    {"\xff\xfe\xfd\xfc", "__79_A=="},
};

TEST(Base64url, EncodesAndDecodesRfc4648VectorsWithTheUrlSafeAlphabet) {
    for (const auto& [plain, text] : kEncodings) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64url::encode(bytes_of(plain)), text);
        EXPECT_EQ(base64url::encoded_length(plain.size()), text.size());
        const auto decoded = base64url::decode(text);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, bytes_of(plain));
    }
}

TEST(Base64url, RoundTripsShortAndLongLengths) {
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 50; ++length) lengths.push_back(length);
    // Long enough for many steps of the vector kernels.
    for (std::size_t length : {3071, 3072, 3073, 6143, 6145, 10000}) lengths.push_back(length);
    for (std::size_t length : lengths) {
        const Bytes bytes = sample_bytes(length, static_cast<std::uint32_t>(length));
        const std::string text = base64url::encode(bytes);
        EXPECT_EQ(text.size(), base64url::encoded_length(length));
        EXPECT_EQ(base64url::decode(text), bytes) << "length " << length;
    }
}

TEST(Base64url, RejectsMalformedText) {
    const char* const kMalformed[] = {
        "+/8=",      // standard alphabet, not URL-safe
        "Zm9",       // not whole groups
        "Zg=",       //
        "Zh==",      // stray bits under the padding
        "Zm9=",      //
        "Zg==Zg==",  // padding before the end
        "Zm=v",      // padding inside a group
        "====",      //
        "Z===",      //
        "Zm9v\n",    // no line breaks or blanks
        " Zm9v",     //
        "Zm9v ",     //
        "Zm 9",      //
    };
    for (const char* text : kMalformed) {
        EXPECT_FALSE(base64url::decode(text).has_value()) << '"' << text << '"';
    }
    EXPECT_FALSE(base64url::decode(std::string_view("Zm9v\0\0\0\0", 8)).has_value());  // NULs
}

TEST(Base64url, PaddingIsOnlyAcceptedInTheFinalText) {
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(base64url::decode_append("Zm8=", base64url::Padding::refused, out));
    EXPECT_TRUE(base64url::decode_append("Zm9v", base64url::Padding::refused, out));
    EXPECT_TRUE(base64url::decode_append("Zm8=", base64url::Padding::allowed_at_end, out));
    EXPECT_EQ(out, bytes_of("foofo"));
}

// Strictness means one text per decoding: any change to a valid text either fails or
// decodes to bytes whose encoding is exactly the changed text.
TEST(Base64url, EveryAcceptedTextIsTheEncodingOfItsDecoding) {
    for (const std::string valid : {"Zg==", "Zm8=", "Zm9v", "-_8="}) {
        for (std::size_t at = 0; at < valid.size(); ++at) {
            for (int c = 0; c < 256; ++c) {
                std::string text = valid;
                text[at] = static_cast<char>(c);
                const auto decoded = base64url::decode(text);
                if (decoded) {
                    EXPECT_EQ(base64url::encode(*decoded), text) << "from " << valid;
                }
            }
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
