#include "tests/fuzz/reference_base64url.h"

#include <openssl/evp.h>

#include <algorithm>

namespace cloakwing::fuzz {
namespace {

constexpr std::size_t kGroupChars = 4;
constexpr std::size_t kGroupBytes = 3;
constexpr std::size_t kMostPadding = 2;
constexpr char kPad = '=';

bool is_url_safe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

std::string reference_encode(std::span<const std::uint8_t> bytes) {
    std::string text(kGroupChars * ((bytes.size() + 2) / kGroupBytes) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

std::optional<std::vector<std::uint8_t>> reference_decode(std::string_view text) {
    if (text.size() % kGroupChars != 0) return std::nullopt;
    const std::size_t padding =
        text.size() - std::min(text.find_last_not_of(kPad) + 1, text.size());
    if (padding > kMostPadding) return std::nullopt;
    const std::string_view data = text.substr(0, text.size() - padding);
    if (!std::all_of(data.begin(), data.end(), is_url_safe)) return std::nullopt;

    std::string standard(text);
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    std::vector<std::uint8_t> bytes(text.size() / kGroupChars * kGroupBytes + 1);
    if (EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(standard.data()),
                        static_cast<int>(standard.size())) < 0) {
        return std::nullopt;
    }
    bytes.resize(text.size() / kGroupChars * kGroupBytes - padding);
    // OpenSSL ignores stray bits in the last character; the strict rule refuses them, which is
    // the same as asking that the bytes encode back to the very same text.
    if (reference_encode(bytes) != text) return std::nullopt;
    return bytes;
}

}  // namespace cloakwing::fuzz
