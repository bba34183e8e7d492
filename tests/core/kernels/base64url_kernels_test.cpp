// The Base64 kernels against each other and against a plain reference: every length through
// several vector steps, and every byte value at every position of a text.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>

#include "core/base64url/base64url.h"
#include "core/kernels/cpu_features.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

using base64url::Kernel;
using base64url::Padding;

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// OpenSSL's standard-alphabet encoder, translated.
std::string reference_encode(const Bytes& bytes) {
    std::string text(base64url::encoded_length(bytes.size()) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

// Strict decoding one character at a time: the alphabet, padding only at the very end, no
// stray bits under it.
std::optional<Bytes> reference_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    Bytes bytes;
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const std::size_t value = kAlphabet.find(text[i]);
        if (value == std::string_view::npos) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> bit_count));
            bits &= (1u << bit_count) - 1;
        }
    }
    if (bits != 0) return std::nullopt;  // stray bits
    if (padding > 0 && (text.size() - padding) % 4 < 2) return std::nullopt;
    return bytes;
}

struct KernelCase {
    const char* name;
    Kernel kernel;
};

// Names the case in failure messages.
void PrintTo(const KernelCase& kernel_case, std::ostream* out) { *out << kernel_case.name; }

class Base64Kernel : public ::testing::TestWithParam<KernelCase> {
  protected:
    void SetUp() override {
        if (GetParam().kernel == Kernel::avx2 && !cpu::has_avx2()) {
            GTEST_SKIP() << "this processor lacks AVX2";
        }
    }

    std::string encode(const Bytes& bytes) const {
        std::string text(base64url::encoded_length(bytes.size()), '\0');
        text.resize(base64url::encode_to(bytes, text.data(), GetParam().kernel));
        return text;
    }

    std::optional<Bytes> decode(std::string_view text) const {
        Bytes bytes(base64url::decoded_capacity(text.size()));
        const auto written =
            base64url::decode_to(text, Padding::allowed_at_end, bytes.data(), GetParam().kernel);
        if (!written) return std::nullopt;
        bytes.resize(*written);
        return bytes;
    }
};

// Up to 300 bytes covers the vector steps (24 bytes in, 32 characters out) and every tail.
TEST_P(Base64Kernel, EncodesAndDecodesEveryLengthLikeTheReference) {
    for (std::size_t length = 0; length <= 300; ++length) {
        SCOPED_TRACE(length);
        const Bytes bytes = sample_bytes(length, static_cast<std::uint32_t>(length) + 100);
        const std::string expected = reference_encode(bytes);
        ASSERT_EQ(encode(bytes), expected);
        ASSERT_EQ(decode(expected), bytes);
    }
}

TEST_P(Base64Kernel, EncodesEveryByteValueAtEveryPositionOfAGroup) {
    for (std::size_t position = 0; position < 48; ++position) {
        for (int value = 0; value < 256; ++value) {
            Bytes bytes = sample_bytes(48, 5);
            bytes[position] = static_cast<std::uint8_t>(value);
            ASSERT_EQ(encode(bytes), reference_encode(bytes))
                << "byte " << value << " at " << position;
        }
    }
}

// Every character, valid or not, at every position: in the vector part, in the scalar tail,
// and in the final padded group.
TEST_P(Base64Kernel, DecodingAcceptsAndRefusesEveryCharacterLikeTheReference) {
    const std::string valid = reference_encode(sample_bytes(71, 9));  // 96 characters, "=" last
    ASSERT_EQ(valid.back(), '=');
    for (std::size_t position = 0; position < valid.size(); ++position) {
        for (int c = 0; c < 256; ++c) {
            std::string text = valid;
            text[position] = static_cast<char>(c);
            ASSERT_EQ(decode(text), reference_decode(text))
                << "character " << c << " at " << position;
        }
    }
}

// The vector decoder stores whole registers; bytes past what the codec asks for belong to
// someone else, and only a sanitizer build would notice a write there without this check.
TEST_P(Base64Kernel, DecodingWritesNothingPastTheCapacityItAsksFor) {
    constexpr std::size_t kGuardBytes = 64;
    constexpr std::uint8_t kGuard = 0xA5;
    for (std::size_t length = 0; length <= 300; ++length) {
        SCOPED_TRACE(length);
        const Bytes bytes = sample_bytes(length, static_cast<std::uint32_t>(length) + 7);
        const std::string text = reference_encode(bytes);
        const std::size_t capacity = base64url::decoded_capacity(text.size());
        Bytes buffer(capacity + kGuardBytes, kGuard);
        const auto written =
            base64url::decode_to(text, Padding::allowed_at_end, buffer.data(), GetParam().kernel);
        ASSERT_EQ(written, bytes.size());
        ASSERT_EQ(Bytes(buffer.begin() + static_cast<std::ptrdiff_t>(capacity), buffer.end()),
                  Bytes(kGuardBytes, kGuard));
    }
}

TEST_P(Base64Kernel, LongRandomTextsRoundTrip) {
    for (std::size_t length : {3071, 3072, 3073, 49151, 49152, 49153, 1 << 20}) {
        SCOPED_TRACE(length);
        const Bytes bytes = sample_bytes(length, static_cast<std::uint32_t>(length));
        const std::string text = encode(bytes);
        ASSERT_EQ(text, reference_encode(bytes));
        ASSERT_EQ(decode(text), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Base64Kernel,
                         ::testing::Values(KernelCase{"Avx2", Kernel::avx2},
                                           KernelCase{"Scalar", Kernel::scalar}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cloakwing::test
