#include "fernet_stream.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstring>

#include "random.h"

namespace cloakwing {
namespace detail {

struct CryptoState {
    EVP_CIPHER_CTX* cipher = nullptr;
    std::unique_ptr<TokenMac> mac;
    SecretBytes encryption_key;  // the decoder needs it until the IV has arrived
};

void CryptoStateDeleter::operator()(CryptoState* state) const {
    EVP_CIPHER_CTX_free(state->cipher);
    delete state;
}

}  // namespace detail

namespace {

// Work goes through in steps this large so that each step's bytes stay in the cache from the
// cipher through the MAC to the Base64 kernel. Plaintext steps are whole AES blocks and whole
// Base64 groups; text steps are whole groups.
constexpr std::size_t kPlaintextStep = 48 * 1024;
constexpr std::size_t kTextStep = 64 * 1024;
static_assert(kPlaintextStep % kAesBlockLength == 0 && kPlaintextStep % 3 == 0);
static_assert(kTextStep % 4 == 0);

// Raw bytes that can wait in the encoder: fewer than a Base64 group.
constexpr std::size_t kMaxPending = 2;

Result<detail::CryptoStatePtr> make_state(const FernetKey& key, MacPlacement placement) {
    detail::CryptoStatePtr state(new detail::CryptoState);
    state->cipher = EVP_CIPHER_CTX_new();
    if (state->cipher == nullptr)
        return Failure::internal("the crypto library could not set up AES");
    auto mac = TokenMac::start(key.signing_key(), placement);
    if (!mac) return mac.failure();
    state->mac = std::move(mac).value();
    return state;
}

Status crypto_failure() { return Failure::internal("the crypto library failed"); }

bool is_ascii_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

Result<FernetIv> random_iv() {
    auto random = random_bytes(kFernetIvLength);
    if (!random) return random.failure();
    FernetIv iv{};
    std::copy(random.value().begin(), random.value().end(), iv.begin());
    return iv;
}

// ---- encoding --------------------------------------------------------------------------

// Room for the pending bytes and the HMAC; update grows it to what its steps need, so a small
// token never pays for a large buffer.
FernetEncoder::FernetEncoder(detail::CryptoStatePtr state)
    : state_(std::move(state)), staging_(kMaxPending + kFernetHmacLength) {}

Result<FernetEncoder> FernetEncoder::start(const FernetKey& key, const FernetIv& iv,
                                           std::uint64_t timestamp, MacPlacement placement) {
    auto state = make_state(key, placement);
    if (!state) return state.failure();
    if (EVP_EncryptInit_ex(state.value()->cipher, EVP_aes_128_cbc(), nullptr,
                           key.encryption_key().data(), iv.data()) != 1) {
        return crypto_failure().failure();
    }
    FernetEncoder encoder(std::move(state.value()));

    std::array<std::uint8_t, kFernetHeaderLength> header{};
    header[0] = kFernetVersion;
    for (std::size_t i = 0; i < kFernetTimestampLength; ++i) {
        header[1 + i] =
            static_cast<std::uint8_t>(timestamp >> (8 * (kFernetTimestampLength - 1 - i)));
    }
    std::copy(iv.begin(), iv.end(), header.begin() + kFernetIvOffset);
    // The header's text goes out with the first call to update or finish.
    if (auto status = encoder.emit(header, MacCoverage::covered, encoder.header_text_); !status) {
        return status.failure();
    }
    return encoder;
}

Status FernetEncoder::emit(std::span<const std::uint8_t> raw, MacCoverage coverage,
                           std::string& token_out) {
    if (coverage == MacCoverage::covered) {
        if (auto status = state_->mac->update(raw); !status) return status;
    }
    std::uint8_t* const staged = staging_.data() + pending_;
    // The cipher writes in place; the header and the HMAC come from elsewhere.
    if (raw.data() != staged) std::memcpy(staged, raw.data(), raw.size());
    const std::size_t total = pending_ + raw.size();
    const std::size_t whole = total / 3 * 3;
    base64url::encode_append({staging_.data(), whole}, token_out);
    pending_ = total - whole;
    std::memmove(staging_.data(), staging_.data() + whole, pending_);
    return success();
}

Status FernetEncoder::update(std::span<const std::uint8_t> plaintext, std::string& token_out) {
    token_out += header_text_;
    header_text_.clear();
    while (!plaintext.empty()) {
        const auto step = plaintext.first(std::min(plaintext.size(), kPlaintextStep));
        const std::size_t room = kMaxPending + step.size() + kAesBlockLength;
        if (staging_.size() < room) staging_.resize(room);
        std::uint8_t* const cipher_out = staging_.data() + pending_;
        int written = 0;
        if (EVP_EncryptUpdate(state_->cipher, cipher_out, &written, step.data(),
                              static_cast<int>(step.size())) != 1) {
            return crypto_failure();
        }
        if (auto status = emit({cipher_out, static_cast<std::size_t>(written)},
                               MacCoverage::covered, token_out);
            !status) {
            return status;
        }
        plaintext = plaintext.subspan(step.size());
    }
    return success();
}

Status FernetEncoder::finish(std::string& token_out) {
    token_out += header_text_;
    header_text_.clear();
    std::uint8_t* const cipher_out = staging_.data() + pending_;
    int written = 0;
    if (EVP_EncryptFinal_ex(state_->cipher, cipher_out, &written) != 1) return crypto_failure();
    if (auto status =
            emit({cipher_out, static_cast<std::size_t>(written)}, MacCoverage::covered, token_out);
        !status) {
        return status;
    }
    auto hmac = state_->mac->finish();
    if (!hmac) return hmac.failure();
    if (auto status = emit(hmac.value(), MacCoverage::not_covered, token_out); !status) {
        return status;
    }
    base64url::encode_append({staging_.data(), pending_}, token_out);  // the last, padded group
    pending_ = 0;
    return success();
}

// ---- decoding --------------------------------------------------------------------------

FernetDecoder::FernetDecoder(detail::CryptoStatePtr state) : state_(std::move(state)) {}

Result<FernetDecoder> FernetDecoder::start(const FernetKey& key, MacPlacement placement) {
    auto state = make_state(key, placement);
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
    if (text_ended_) {
        return std::all_of(token_text.begin(), token_text.end(), is_ascii_whitespace) ? success()
                                                                                      : fail();
    }
    // Whitespace at the end of this piece ends the token, unless more than whitespace follows,
    // which the check above refuses on the next call.
    std::size_t token_end = token_text.size();
    while (token_end > 0 && is_ascii_whitespace(token_text[token_end - 1])) --token_end;
    const bool ends_here = token_end < token_text.size();
    std::string_view text = token_text.substr(0, token_end);

    if (partial_length_ > 0) {
        const std::size_t take = std::min(kGroupChars - partial_length_, text.size());
        std::copy_n(text.begin(), take, partial_group_.begin() + partial_length_);
        partial_length_ += take;
        text.remove_prefix(take);
        if (partial_length_ < kGroupChars) return ends_here ? fail() : success();
        partial_length_ = 0;
        if (auto status = decode_groups({partial_group_.data(), kGroupChars}, plaintext_out);
            !status) {
            return status;
        }
    }
    const std::size_t whole = text.size() / kGroupChars * kGroupChars;
    if (whole > 0) {
        if (text_ended_) return fail();  // text after a padded group
        if (auto status = decode_groups(text.substr(0, whole), plaintext_out); !status) {
            return status;
        }
    }
    const std::string_view rest = text.substr(whole);
    if (!rest.empty()) {
        if (text_ended_ || ends_here) return fail();
        std::copy(rest.begin(), rest.end(), partial_group_.begin());
        partial_length_ = rest.size();
    }
    text_ended_ = text_ended_ || ends_here;
    return success();
}

Status FernetDecoder::decode_groups(std::string_view groups,
                                    std::vector<std::uint8_t>& plaintext_out) {
    const bool padded = groups.back() == '=';
    const std::string_view unpadded =
        padded ? groups.substr(0, groups.size() - kGroupChars) : groups;
    for (std::size_t at = 0; at < unpadded.size(); at += kTextStep) {
        const std::string_view step = unpadded.substr(at, kTextStep);
        const auto decoded =
            base64url::decode_to(step, base64url::Padding::refused, room_for(step.size()));
        if (!decoded) return fail();
        if (auto status = absorb(held_ + *decoded, plaintext_out); !status) return status;
    }
    if (!padded) return success();
    text_ended_ = true;
    const auto decoded = base64url::decode_to(
        groups.substr(unpadded.size()), base64url::Padding::allowed_at_end, room_for(kGroupChars));
    if (!decoded) return fail();
    return absorb(held_ + *decoded, plaintext_out);
}

std::uint8_t* FernetDecoder::room_for(std::size_t text_length) {
    // Grows to one step's worth at most, and only as far as the token needs.
    const std::size_t needed = held_ + base64url::decoded_capacity(text_length);
    if (raw_.size() < needed) raw_.resize(needed);
    return raw_.data() + held_;
}

Status FernetDecoder::absorb(std::size_t length, std::vector<std::uint8_t>& plaintext_out) {
    std::uint8_t* const raw = raw_.data();
    std::size_t at = 0;
    if (!header_done_) {
        if (length > 0 && raw[0] != kFernetVersion) return fail();
        if (length < kFernetHeaderLength) {
            held_ = length;
            return success();
        }
        if (!state_->mac->update({raw, kFernetHeaderLength}) ||
            EVP_DecryptInit_ex(state_->cipher, EVP_aes_128_cbc(), nullptr,
                               state_->encryption_key.data(), raw + kFernetIvOffset) != 1) {
            return crypto_failure();
        }
        state_->encryption_key.clear();
        state_->encryption_key.shrink_to_fit();
        header_done_ = true;
        at = kFernetHeaderLength;
    }

    // The last 32 bytes seen so far may be the HMAC; everything before them is ciphertext.
    if (length - at > kFernetHmacLength) {
        const std::size_t body = length - at - kFernetHmacLength;
        ciphertext_length_ += body;
        if (auto status = state_->mac->update({raw + at, body}); !status) return status;
        const std::size_t start = plaintext_out.size();
        plaintext_out.resize(start + body + kAesBlockLength);
        int written = 0;
        if (EVP_DecryptUpdate(state_->cipher, plaintext_out.data() + start, &written, raw + at,
                              static_cast<int>(body)) != 1) {
            plaintext_out.resize(start);
            return fail();
        }
        plaintext_out.resize(start + static_cast<std::size_t>(written));
        at += body;
    }
    held_ = length - at;
    std::memmove(raw, raw + at, held_);
    return success();
}

Status FernetDecoder::finish(std::vector<std::uint8_t>& plaintext_out) {
    if (failed_) return Failure::invalid_token();
    if (partial_length_ != 0) return fail();  // the text is not whole groups
    if (!header_done_ || held_ != kFernetHmacLength) return fail();

    auto expected = state_->mac->finish();
    if (!expected) return expected.failure();
    if (CRYPTO_memcmp(expected.value().data(), raw_.data(), kFernetHmacLength) != 0) return fail();
    if (ciphertext_length_ == 0 || ciphertext_length_ % kAesBlockLength != 0) return fail();

    std::array<std::uint8_t, kAesBlockLength> last_block{};
    int written = 0;
    const bool padding_ok = EVP_DecryptFinal_ex(state_->cipher, last_block.data(), &written) == 1;
    if (padding_ok) {
        plaintext_out.insert(plaintext_out.end(), last_block.begin(), last_block.begin() + written);
    }
    OPENSSL_cleanse(last_block.data(), last_block.size());
    OPENSSL_cleanse(raw_.data(), raw_.size());
    held_ = 0;
    if (!padding_ok) return fail();  // the padding is not valid PKCS #7
    return success();
}

}  // namespace cloakwing
