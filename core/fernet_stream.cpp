#include "fernet_stream.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>

#include "base64url.h"

namespace cloakwing {
namespace detail {

struct CryptoState {
    EVP_CIPHER_CTX* cipher = nullptr;
    EVP_MAC_CTX* mac = nullptr;
    SecretBytes encryption_key;  // the decoder needs it until the IV has arrived
};

void CryptoStateDeleter::operator()(CryptoState* state) const {
    EVP_CIPHER_CTX_free(state->cipher);
    EVP_MAC_CTX_free(state->mac);
    delete state;
}

}  // namespace detail

namespace {

// OpenSSL takes int lengths; larger inputs go through in slices of this size.
constexpr std::size_t kSlice = std::size_t{1} << 26;

Result<detail::CryptoStatePtr> make_state(const FernetKey& key) {
    detail::CryptoStatePtr state(new detail::CryptoState);
    state->cipher = EVP_CIPHER_CTX_new();
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (hmac != nullptr) state->mac = EVP_MAC_CTX_new(hmac);
    EVP_MAC_free(hmac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end(),
    };
    if (state->cipher == nullptr || state->mac == nullptr ||
        EVP_MAC_init(state->mac, key.signing_key().data(), key.signing_key().size(), params) != 1) {
        return Failure::internal("the crypto library could not set up HMAC-SHA256 and AES");
    }
    return state;
}

Status crypto_failure() { return Failure::internal("the crypto library failed"); }

}  // namespace

// ---- encoding --------------------------------------------------------------------------

Result<FernetEncoder> FernetEncoder::start(const FernetKey& key, const FernetIv& iv,
                                           std::uint64_t timestamp) {
    auto state = make_state(key);
    if (!state) return state.failure();
    if (EVP_EncryptInit_ex(state.value()->cipher, EVP_aes_128_cbc(), nullptr,
                           key.encryption_key().data(), iv.data()) != 1) {
        return crypto_failure().failure();
    }
    FernetEncoder encoder(std::move(state.value()));

    std::array<std::uint8_t, kFernetHeaderLength> header{};
    header[0] = kFernetVersion;
    for (int i = 0; i < 8; ++i)
        header[1 + i] = static_cast<std::uint8_t>(timestamp >> (56 - 8 * i));
    std::copy(iv.begin(), iv.end(), header.begin() + 9);
    // The header's text goes out with the first call to update or finish.
    if (auto status = encoder.emit(header, true, encoder.header_text_); !status) {
        return status.failure();
    }
    return encoder;
}

Status FernetEncoder::emit(std::span<const std::uint8_t> raw, bool signed_part,
                           std::string& token_out) {
    if (signed_part && !raw.empty() && EVP_MAC_update(state_->mac, raw.data(), raw.size()) != 1) {
        return crypto_failure();
    }
    if (!carry_.empty()) {
        const std::size_t take = std::min(3 - carry_.size(), raw.size());
        carry_.insert(carry_.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(take));
        raw = raw.subspan(take);
        if (carry_.size() < 3) return success();
        base64url::encode_append(carry_, token_out);
        carry_.clear();
    }
    const std::size_t whole = raw.size() / 3 * 3;
    base64url::encode_append(raw.first(whole), token_out);
    carry_.assign(raw.begin() + static_cast<std::ptrdiff_t>(whole), raw.end());
    return success();
}

Status FernetEncoder::update(std::span<const std::uint8_t> plaintext, std::string& token_out) {
    token_out += header_text_;
    header_text_.clear();
    while (!plaintext.empty()) {
        const auto slice = plaintext.first(std::min(plaintext.size(), kSlice));
        block_.resize(slice.size() + 16);
        int written = 0;
        if (EVP_EncryptUpdate(state_->cipher, block_.data(), &written, slice.data(),
                              static_cast<int>(slice.size())) != 1) {
            return crypto_failure();
        }
        if (auto status = emit({block_.data(), static_cast<std::size_t>(written)}, true, token_out);
            !status) {
            return status;
        }
        plaintext = plaintext.subspan(slice.size());
    }
    return success();
}

Status FernetEncoder::finish(std::string& token_out) {
    token_out += header_text_;
    header_text_.clear();
    block_.resize(16);
    int written = 0;
    if (EVP_EncryptFinal_ex(state_->cipher, block_.data(), &written) != 1) return crypto_failure();
    if (auto status = emit({block_.data(), static_cast<std::size_t>(written)}, true, token_out);
        !status) {
        return status;
    }
    std::array<std::uint8_t, kFernetHmacLength> hmac{};
    std::size_t hmac_length = 0;
    if (EVP_MAC_final(state_->mac, hmac.data(), &hmac_length, hmac.size()) != 1 ||
        hmac_length != hmac.size()) {
        return crypto_failure();
    }
    if (auto status = emit(hmac, false, token_out); !status) return status;
    base64url::encode_append(carry_, token_out);  // the last, padded group
    carry_.clear();
    return success();
}

// ---- decoding --------------------------------------------------------------------------

Result<FernetDecoder> FernetDecoder::start(const FernetKey& key) {
    auto state = make_state(key);
    if (!state) return state.failure();
    const auto encryption_key = key.encryption_key();
    state.value()->encryption_key.assign(encryption_key.begin(), encryption_key.end());
    return FernetDecoder(std::move(state.value()));
}

Status FernetDecoder::fail() {
    failed_ = true;
    return Failure::invalid_token();
}

Status FernetDecoder::update(std::string_view token_text,
                             std::vector<std::uint8_t>& plaintext_out) {
    if (failed_) return Failure::invalid_token();
    text_carry_.append(token_text);
    // The last whole group may carry padding, so it waits until we know it is the last.
    std::size_t keep = text_carry_.size() % 4;
    if (keep == 0) keep = std::min<std::size_t>(4, text_carry_.size());
    const std::size_t ready = text_carry_.size() - keep;
    if (ready == 0) return success();
    auto status = consume(std::string_view(text_carry_).substr(0, ready), false, plaintext_out);
    text_carry_.erase(0, ready);
    return status;
}

Status FernetDecoder::consume(std::string_view groups, bool is_final,
                              std::vector<std::uint8_t>& plaintext_out) {
    if (!base64url::decode_append(groups, is_final, raw_)) return fail();

    if (!header_done_) {
        if (!raw_.empty() && raw_[0] != kFernetVersion) return fail();
        if (raw_.size() < kFernetHeaderLength) return success();
        const std::uint8_t* iv = raw_.data() + 9;
        if (EVP_MAC_update(state_->mac, raw_.data(), kFernetHeaderLength) != 1 ||
            EVP_DecryptInit_ex(state_->cipher, EVP_aes_128_cbc(), nullptr,
                               state_->encryption_key.data(), iv) != 1) {
            return crypto_failure();
        }
        state_->encryption_key.clear();
        state_->encryption_key.shrink_to_fit();
        raw_.erase(raw_.begin(), raw_.begin() + kFernetHeaderLength);
        header_done_ = true;
    }

    // The last 32 bytes seen so far may be the HMAC; everything before them is ciphertext.
    if (raw_.size() <= kFernetHmacLength) return success();
    std::span<const std::uint8_t> body(raw_.data(), raw_.size() - kFernetHmacLength);
    ciphertext_length_ += body.size();
    if (EVP_MAC_update(state_->mac, body.data(), body.size()) != 1) return crypto_failure();
    while (!body.empty()) {
        const auto slice = body.first(std::min(body.size(), kSlice));
        const std::size_t start = plaintext_out.size();
        plaintext_out.resize(start + slice.size() + 16);
        int written = 0;
        if (EVP_DecryptUpdate(state_->cipher, plaintext_out.data() + start, &written, slice.data(),
                              static_cast<int>(slice.size())) != 1) {
            plaintext_out.resize(start);
            return fail();
        }
        plaintext_out.resize(start + static_cast<std::size_t>(written));
        body = body.subspan(slice.size());
    }
    raw_.erase(raw_.begin(), raw_.end() - kFernetHmacLength);
    return success();
}

Status FernetDecoder::finish(std::vector<std::uint8_t>& plaintext_out) {
    if (failed_) return Failure::invalid_token();
    auto status = consume(text_carry_, true, plaintext_out);
    text_carry_.clear();
    if (!status) return status;
    if (!header_done_ || raw_.size() != kFernetHmacLength) return fail();

    std::array<std::uint8_t, kFernetHmacLength> expected{};
    std::size_t expected_length = 0;
    if (EVP_MAC_final(state_->mac, expected.data(), &expected_length, expected.size()) != 1) {
        return crypto_failure();
    }
    if (CRYPTO_memcmp(expected.data(), raw_.data(), kFernetHmacLength) != 0) return fail();
    if (ciphertext_length_ == 0 || ciphertext_length_ % 16 != 0) return fail();

    const std::size_t start = plaintext_out.size();
    plaintext_out.resize(start + 16);
    int written = 0;
    if (EVP_DecryptFinal_ex(state_->cipher, plaintext_out.data() + start, &written) != 1) {
        plaintext_out.resize(start);
        return fail();  // the padding is not valid PKCS #7
    }
    plaintext_out.resize(start + static_cast<std::size_t>(written));
    return success();
}

}  // namespace cloakwing
