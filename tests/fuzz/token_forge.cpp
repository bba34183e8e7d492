#include "tests/fuzz/token_forge.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/fernet/fernet.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_key.h"
#include "tests/fuzz/reference_base64url.h"

namespace cloakwing::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kBlockLength = 16;
constexpr std::uint8_t kLargestPadding = 16;
constexpr char kPaddingCharacter = '=';
constexpr std::size_t kTimestampStart = 1;  // after the version byte
constexpr std::size_t kTimestampLength = 8;
constexpr std::size_t kIvStart = kTimestampStart + kTimestampLength;

DecryptAnswer rejected() { return {}; }
DecryptAnswer accepted(Bytes plaintext) { return {true, std::move(plaintext)}; }

Bytes header_bytes() {
    Bytes header = {kFernetVersion};
    for (int shift = 56; shift >= 0; shift -= 8) {
        header.push_back(static_cast<std::uint8_t>(kFuzzTimestamp >> shift));
    }
    header.insert(header.end(), kFuzzIv.begin(), kFuzzIv.end());
    return header;
}

// A token whose HMAC is right for whatever ciphertext it carries.
std::string signed_text(const FernetKey& key, std::span<const std::uint8_t> ciphertext) {
    Bytes raw = header_bytes();
    raw.insert(raw.end(), ciphertext.begin(), ciphertext.end());
    std::uint8_t mac[kFernetHmacLength];
    std::size_t mac_length = 0;
    const auto signing_key = key.signing_key();
    require(EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, signing_key.data(),
                      signing_key.size(), raw.data(), raw.size(), mac, sizeof mac,
                      &mac_length) != nullptr,
            "OpenSSL computes an HMAC");
    raw.insert(raw.end(), mac, mac + mac_length);
    return reference_encode(raw);
}

enum class CipherDirection : int { decrypt = 0, encrypt = 1 };

// AES-128-CBC over whole blocks with no padding added or removed, so the fuzzer owns the
// padding bytes.
Bytes aes_cbc_unpadded(CipherDirection direction, const FernetKey& key,
                       std::span<const std::uint8_t> blocks) {
    if (blocks.empty()) return {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    Bytes out(blocks.size() + kBlockLength);
    int written = 0;
    int final_written = 0;
    require(context != nullptr &&
                EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                                  key.encryption_key().data(), kFuzzIv.data(),
                                  static_cast<int>(direction)) == 1 &&
                EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
                EVP_CipherUpdate(context.get(), out.data(), &written, blocks.data(),
                                 static_cast<int>(blocks.size())) == 1 &&
                EVP_CipherFinal_ex(context.get(), out.data() + written, &final_written) == 1,
            "OpenSSL runs AES-128-CBC");
    out.resize(static_cast<std::size_t>(written + final_written));
    return out;
}

// PKCS #7: the last byte n, from 1 to 16, says that the last n bytes all equal n.
DecryptAnswer unpadded(Bytes blocks) {
    if (blocks.empty()) return rejected();
    const std::uint8_t padding = blocks.back();
    if (padding == 0 || padding > kLargestPadding) return rejected();
    const auto padding_start = blocks.end() - padding;
    if (!std::all_of(padding_start, blocks.end(), [&](std::uint8_t b) { return b == padding; })) {
        return rejected();
    }
    blocks.erase(padding_start, blocks.end());
    return accepted(std::move(blocks));
}

std::string sealed_text(const FernetKey& key, std::span<const std::uint8_t> plaintext) {
    auto token = Fernet(key).encrypt(plaintext, kFuzzIv, kFuzzTimestamp);
    require(token.ok(), "encrypting a payload works");
    return std::move(token).value();
}

// For sealed_long: the edit position counts 32-byte steps, the edit value single bytes. Up to
// 32 KiB crosses several of the fuzz build's batches, whose edges are what a long token is for.
constexpr std::size_t kLongLengthUnit = 32;
constexpr std::size_t kLongLengthSteps = 1024;

Bytes repeated_out(const TokenPlan& plan) {
    const std::size_t length =
        plan.edit_position % kLongLengthSteps * kLongLengthUnit + plan.edit_value;
    const Bytes pattern = plan.payload.empty() ? Bytes{0} : plan.payload;
    Bytes plaintext(length);
    for (std::size_t i = 0; i < length; ++i) plaintext[i] = pattern[i % pattern.size()];
    return plaintext;
}

std::string edited(std::string text, const TokenPlan& plan) {
    const std::size_t at = text.empty() ? 0 : plan.edit_position % text.size();
    switch (plan.edit) {
        case TextEdit::flip: {
            const std::uint8_t mask = plan.edit_value == 0 ? 1 : plan.edit_value;
            if (!text.empty()) text[at] = static_cast<char>(text[at] ^ mask);
            break;
        }
        case TextEdit::truncate:
            text.resize(at);
            break;
        case TextEdit::erase:
            if (!text.empty()) text.erase(at, 1);
            break;
        case TextEdit::insert:
            text.insert(plan.edit_position % (text.size() + 1), 1,
                        static_cast<char>(plan.edit_value));
            break;
        case TextEdit::drop_padding:
            while (!text.empty() && text.back() == kPaddingCharacter) text.pop_back();
            break;
        case TextEdit::add_padding:
            text.push_back(kPaddingCharacter);
            break;
    }
    return text;
}

}  // namespace

ForgedToken forge_token(const TokenPlan& plan, const FernetKey& key) {
    const Bytes& payload = plan.payload;
    switch (plan.shape) {
        case TokenShape::raw_text:
            return {std::string(payload.begin(), payload.end()), std::nullopt};
        case TokenShape::sealed:
            return {sealed_text(key, payload), accepted(payload)};
        case TokenShape::sealed_edited: {
            const std::string original = sealed_text(key, payload);
            std::string text = edited(original, plan);
            // Every text has one meaning, so any change is refused; whitespace added at the end
            // is left to the decoders to agree on.
            if (text == original) return {std::move(text), accepted(payload)};
            if (without_trailing_whitespace(text) == original)
                return {std::move(text), std::nullopt};
            return {std::move(text), rejected()};
        }
        case TokenShape::signed_blocks: {
            const std::span<const std::uint8_t> blocks(
                payload.data(), payload.size() / kBlockLength * kBlockLength);
            const Bytes ciphertext = aes_cbc_unpadded(CipherDirection::encrypt, key, blocks);
            return {signed_text(key, ciphertext), unpadded(Bytes(blocks.begin(), blocks.end()))};
        }
        case TokenShape::signed_body: {
            const bool whole_blocks = !payload.empty() && payload.size() % kBlockLength == 0;
            auto expected = whole_blocks
                                ? unpadded(aes_cbc_unpadded(CipherDirection::decrypt, key, payload))
                                : rejected();
            return {signed_text(key, payload), std::move(expected)};
        }
        case TokenShape::sealed_long: {
            Bytes plaintext = repeated_out(plan);
            std::string text = sealed_text(key, plaintext);
            return {std::move(text), accepted(std::move(plaintext))};
        }
    }
    std::abort();
}

std::string_view without_trailing_whitespace(std::string_view token_text) {
    const std::size_t end = token_text.find_last_not_of(" \t\n\r\v\f");
    return token_text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

std::optional<TokenHeader> read_header(std::string_view token_text) {
    // 36 characters are 27 bytes, enough for the 25-byte header and free of padding.
    constexpr std::size_t kHeaderTextLength = 36;
    if (token_text.size() < kHeaderTextLength) return std::nullopt;
    const auto raw = reference_decode(token_text.substr(0, kHeaderTextLength));
    if (!raw) return std::nullopt;
    TokenHeader header;
    for (std::size_t i = kTimestampStart; i < kIvStart; ++i) {
        header.timestamp = header.timestamp << 8 | (*raw)[i];
    }
    std::copy(raw->begin() + kIvStart, raw->begin() + kIvStart + kFernetIvLength,
              header.iv.begin());
    return header;
}

}  // namespace cloakwing::fuzz
