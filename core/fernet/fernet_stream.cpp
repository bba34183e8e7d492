#include "core/fernet/fernet_stream.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/base/batch_worker.h"
#include "core/base/random.h"
#include "core/kernels/cbc_hmac_kernel.h"
#include "core/fernet/token_mac.h"

namespace cloakwing {
namespace {

constexpr std::size_t kGroupChars = 4;  // Base64 characters that make whole bytes

}  // namespace

static_assert(kFernetHmacLength == kTokenMacLength);

namespace detail {

struct EncoderState {
    explicit EncoderState(TokenTextSink sink) : text(std::move(sink)) {}
    ~EncoderState() {
        EVP_CIPHER_CTX_free(cipher);
        OPENSSL_cleanse(partial_block.data(), partial_block.size());
    }

    // Encrypts and signs in one pass where the processor allows; otherwise OpenSSL's cipher
    // does the encrypting and `mac` signs each batch on its way to the text.
    std::optional<CbcHmacKernel> kernel;
    std::array<std::uint8_t, kAesBlockLength> partial_block{};  // plaintext the kernel waits on
    std::size_t partial_length = 0;
    EVP_CIPHER_CTX* cipher = nullptr;
    std::optional<TokenMac> mac;

    TokenTextWriter text;
    // Raw token bytes not yet handed on: the header, then the ciphertext.
    Batch batch;
    std::size_t batch_limit = 0;
    // With two cores, runs `encode_batch` on its own thread; declared after everything it
    // uses, so it stops first.
    std::optional<BatchWorker<Batch>> worker;
};

struct DecoderState {
    DecoderState(TokenMac token_mac, PlaintextSink plaintext_sink)
        : mac(std::move(token_mac)), sink(std::move(plaintext_sink)) {}
    ~DecoderState() { EVP_CIPHER_CTX_free(cipher); }

    EVP_CIPHER_CTX* cipher = nullptr;
    TokenMac mac;
    PlaintextSink sink;
    SecretBytes encryption_key;  // needed until the IV has arrived
    // Room for a whole batch on a large file; a small token takes only what it needs.
    std::size_t batch_room = 0;
    // Plaintext gathers here and goes to the sink a batch at a time, on this thread.
    SecretBatch plaintext;
    // With two cores, ciphertext gathers here for `mac`, which the worker runs on its own
    // thread; declared after `mac`, so it stops first.
    Batch ciphertext;
    std::optional<BatchWorker<Batch>> worker;

    std::array<char, kGroupChars> partial_group{};  // text of a group cut by the caller
    std::size_t partial_length = 0;
    // Decoded bytes. The first `held` are kept from earlier calls: part of the header, or the
    // last 32 bytes seen, which may be the HMAC.
    SecretBytes raw;
    std::size_t held = 0;
    bool header_done = false;
    bool text_ended = false;  // after padding or whitespace only whitespace may follow
    bool failed = false;
    std::uint64_t ciphertext_length = 0;
};

void CoderStateDeleter::operator()(EncoderState* state) const { delete state; }
void CoderStateDeleter::operator()(DecoderState* state) const { delete state; }

}  // namespace detail

namespace {

// On one core, raw bytes go to the text writer in batches this small, so that they are still in
// the cache when the Base64 kernel reads them after the cipher. With two cores the batches are
// larger, so the threads meet once per half megabyte rather than once per small step; half a
// megabyte measured faster than a whole one, which no longer stays in a core's cache.
// The fuzzers build with every batch 64 times smaller: batch edges then fall within the inputs
// a fuzzer makes, and a batch stays small enough for the sanitizer's allocator to reuse
// rather than map afresh on every input.
#ifdef CLOAKWING_SMALL_BATCHES
constexpr std::size_t kBatchScale = 64;
#else
constexpr std::size_t kBatchScale = 1;
#endif
constexpr std::size_t kOneCoreBatch = 48 * 1024 / kBatchScale;
constexpr std::size_t kTwoCoreBatch = 512 * 1024 / kBatchScale;
// Decrypted bytes go to the sink in batches of about this size, so that a file is written in
// few large pieces.
constexpr std::size_t kPlaintextBatch = 512 * 1024 / kBatchScale;
// Decoding goes through text in steps of this size, for the same reason as the small batches.
constexpr std::size_t kTextStep = 64 * 1024 / kBatchScale;
static_assert(kTextStep % 4 == 0);
constexpr std::size_t kBatchRoom = kPlaintextBatch + kTextStep;
static_assert(kTwoCoreBatch <= kPlaintextBatch);

// Grows a batch by `count` bytes without zeroing them; where the new bytes start. Given the
// `room` a whole batch needs, it takes that at once rather than growing by copying itself;
// without one, it at least doubles, so that many small steps do not copy the batch each time.
template <class Bytes>
std::uint8_t* grow(Bytes& bytes, std::size_t count, std::size_t room) {
    const std::size_t used = bytes.size();
    if (bytes.capacity() < used + count) {
        bytes.reserve(std::max({used + count, room, 2 * bytes.capacity()}));
    }
    bytes.resize(used + count);
    return bytes.data() + used;
}

// Lets an OpenSSL cipher call write at most `most` bytes onto the end of `bytes`, which then
// keep what it wrote; false when the call fails.
template <class Bytes, class CipherCall>
bool append_from_cipher(Bytes& bytes, std::size_t most, std::size_t room, CipherCall call) {
    const std::size_t used = bytes.size();
    int written = 0;
    const bool ok = call(grow(bytes, most, room), &written) == 1;
    bytes.resize(used + (ok ? static_cast<std::size_t>(written) : 0));
    return ok;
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

FernetEncoder::FernetEncoder(detail::EncoderStatePtr state) : state_(std::move(state)) {}

namespace {

// Signs a batch, unless the kernel already has, and turns it into text.
Status encode_batch(detail::EncoderState& state, std::span<const std::uint8_t> batch) {
    if (state.mac) {
        if (auto status = state.mac->update(batch); !status) return status;
    }
    return state.text.add(batch);
}

std::array<std::uint8_t, kFernetHeaderLength> header_of(const FernetIv& iv,
                                                        std::uint64_t timestamp) {
    std::array<std::uint8_t, kFernetHeaderLength> header{};
    header[0] = kFernetVersion;
    for (std::size_t i = 0; i < kFernetTimestampLength; ++i) {
        header[1 + i] =
            static_cast<std::uint8_t>(timestamp >> (8 * (kFernetTimestampLength - 1 - i)));
    }
    std::copy(iv.begin(), iv.end(), header.begin() + kFernetIvOffset);
    return header;
}

}  // namespace

Result<FernetEncoder> FernetEncoder::start(const FernetKey& key, const FernetIv& iv,
                                           std::uint64_t timestamp, TokenTextSink sink, Cores cores,
                                           CipherEngine engine) {
    detail::EncoderStatePtr state(new detail::EncoderState(std::move(sink)));
    const auto header = header_of(iv, timestamp);
    if (engine == CipherEngine::fastest && CbcHmacKernel::available()) {
        state->kernel.emplace(key.encryption_key().first<16>(), iv, key.signing_key(), header);
    } else {
        auto mac = TokenMac::start(key.signing_key());
        if (!mac) return mac.failure();
        state->mac.emplace(std::move(mac).value());
        state->cipher = EVP_CIPHER_CTX_new();
        if (state->cipher == nullptr ||
            EVP_EncryptInit_ex(state->cipher, EVP_aes_128_cbc(), nullptr,
                               key.encryption_key().data(), iv.data()) != 1) {
            return crypto_failure().failure();
        }
    }
    state->batch_limit = cores == Cores::two ? kTwoCoreBatch : kOneCoreBatch;
    if (cores == Cores::two) {
        state->worker.emplace(
            [&state = *state](const Batch& batch) { return encode_batch(state, batch); });
    }
    state->batch.insert(state->batch.end(), header.begin(), header.end());
    return FernetEncoder(std::move(state));
}

Status FernetEncoder::send_batch() {
    detail::EncoderState& state = *state_;
    if (state.batch.empty()) return success();
    if (state.worker) return state.worker->hand_over(state.batch);
    auto status = encode_batch(state, state.batch);
    state.batch.clear();
    return status;
}

Status FernetEncoder::encrypt_step(std::span<const std::uint8_t> plaintext) {
    detail::EncoderState& state = *state_;
    const std::size_t room = state.batch_limit + kAesBlockLength;
    if (state.kernel) {
        state.kernel->encrypt(plaintext, grow(state.batch, plaintext.size(), room));
        return success();
    }
    const bool encrypted = append_from_cipher(state.batch, plaintext.size() + kAesBlockLength, room,
                                              [&](std::uint8_t* out, int* written) {
                                                  return EVP_EncryptUpdate(
                                                      state.cipher, out, written, plaintext.data(),
                                                      static_cast<int>(plaintext.size()));
                                              });
    return encrypted ? success() : crypto_failure();
}

Status FernetEncoder::update(std::span<const std::uint8_t> plaintext) {
    detail::EncoderState& state = *state_;
    while (!plaintext.empty()) {
        // The kernel takes whole blocks: a block cut between calls waits in `partial_block`.
        if (state.kernel && (state.partial_length > 0 || plaintext.size() < kAesBlockLength)) {
            const std::size_t take =
                std::min(kAesBlockLength - state.partial_length, plaintext.size());
            std::copy_n(plaintext.begin(), take,
                        state.partial_block.begin() + state.partial_length);
            state.partial_length += take;
            plaintext = plaintext.subspan(take);
            if (state.partial_length < kAesBlockLength) break;
            state.partial_length = 0;
            if (auto status = encrypt_step(state.partial_block); !status) return status;
        } else {
            // The batch always has room for a whole block, so every step takes some plaintext.
            std::size_t step = std::min(plaintext.size(), state.batch_limit - state.batch.size());
            if (state.kernel) step -= step % kAesBlockLength;
            if (auto status = encrypt_step(plaintext.first(step)); !status) return status;
            plaintext = plaintext.subspan(step);
        }
        if (state.batch.size() + kAesBlockLength > state.batch_limit) {
            if (auto status = send_batch(); !status) return status;
        }
    }
    return success();
}

Status FernetEncoder::finish() {
    detail::EncoderState& state = *state_;
    if (state.kernel) {
        // PKCS #7: the last block is filled with its count of filling bytes, 1 to 16.
        const auto filling = static_cast<std::uint8_t>(kAesBlockLength - state.partial_length);
        std::fill(state.partial_block.begin() + state.partial_length, state.partial_block.end(),
                  filling);
        state.partial_length = 0;
        if (auto status = encrypt_step(state.partial_block); !status) return status;
    } else if (!append_from_cipher(state.batch, kAesBlockLength, 0,
                                   [&](std::uint8_t* out, int* written) {
                                       return EVP_EncryptFinal_ex(state.cipher, out, written);
                                   })) {
        return crypto_failure();
    }
    if (auto status = send_batch(); !status) return status;
    // The thread must be done with the MAC and the text before this one takes them back.
    if (state.worker) {
        if (auto status = state.worker->finish(); !status) return status;
    }
    if (state.kernel) return state.text.finish(state.kernel->finish_mac());
    auto mac = state.mac->finish();
    if (!mac) return mac.failure();
    return state.text.finish(mac.value());
}

// ---- decoding --------------------------------------------------------------------------

FernetDecoder::FernetDecoder(detail::DecoderStatePtr state) : state_(std::move(state)) {}

Result<FernetDecoder> FernetDecoder::start(const FernetKey& key, PlaintextSink sink, Cores cores) {
    auto mac = TokenMac::start(key.signing_key());
    if (!mac) return mac.failure();
    detail::DecoderStatePtr state(
        new detail::DecoderState(std::move(mac).value(), std::move(sink)));
    state->cipher = EVP_CIPHER_CTX_new();
    if (state->cipher == nullptr) return crypto_failure().failure();
    const auto encryption_key = key.encryption_key();
    state->encryption_key.assign(encryption_key.begin(), encryption_key.end());
    if (cores == Cores::two) {
        state->batch_room = kBatchRoom;
        state->worker.emplace(
            [&mac = state->mac](const Batch& batch) { return mac.update(batch); });
    }
    return FernetDecoder(std::move(state));
}

Status FernetDecoder::fail() {
    state_->failed = true;
    return Failure::invalid_token();
}

Status FernetDecoder::update(std::string_view token_text) {
    if (state_->failed) return Failure::invalid_token();
    if (state_->text_ended) {
        return std::all_of(token_text.begin(), token_text.end(), is_ascii_whitespace) ? success()
                                                                                      : fail();
    }
    // Whitespace at the end of this piece ends the token, unless more than whitespace follows,
    // which the check above refuses on the next call.
    std::size_t token_end = token_text.size();
    while (token_end > 0 && is_ascii_whitespace(token_text[token_end - 1])) --token_end;
    const bool ends_here = token_end < token_text.size();
    std::string_view text = token_text.substr(0, token_end);

    if (state_->partial_length > 0) {
        const std::size_t take = std::min(kGroupChars - state_->partial_length, text.size());
        std::copy_n(text.begin(), take, state_->partial_group.begin() + state_->partial_length);
        state_->partial_length += take;
        text.remove_prefix(take);
        if (state_->partial_length < kGroupChars) return ends_here ? fail() : success();
        state_->partial_length = 0;
        if (auto status = decode_groups({state_->partial_group.data(), kGroupChars}); !status) {
            return status;
        }
    }
    const std::size_t whole = text.size() / kGroupChars * kGroupChars;
    if (whole > 0) {
        if (state_->text_ended) return fail();  // text after a padded group
        if (auto status = decode_groups(text.substr(0, whole)); !status) {
            return status;
        }
    }
    const std::string_view rest = text.substr(whole);
    if (!rest.empty()) {
        if (state_->text_ended || ends_here) return fail();
        std::copy(rest.begin(), rest.end(), state_->partial_group.begin());
        state_->partial_length = rest.size();
    }
    state_->text_ended = state_->text_ended || ends_here;
    return success();
}

Status FernetDecoder::decode_groups(std::string_view groups) {
    const bool padded = groups.back() == '=';
    const std::string_view unpadded =
        padded ? groups.substr(0, groups.size() - kGroupChars) : groups;
    for (std::size_t at = 0; at < unpadded.size(); at += kTextStep) {
        const std::string_view step = unpadded.substr(at, kTextStep);
        const auto decoded =
            base64url::decode_to(step, base64url::Padding::refused, room_for(step.size()));
        if (!decoded) return fail();
        if (auto status = absorb(state_->held + *decoded); !status) return status;
    }
    if (!padded) return success();
    state_->text_ended = true;
    const auto decoded = base64url::decode_to(
        groups.substr(unpadded.size()), base64url::Padding::allowed_at_end, room_for(kGroupChars));
    if (!decoded) return fail();
    return absorb(state_->held + *decoded);
}

std::uint8_t* FernetDecoder::room_for(std::size_t text_length) {
    // Grows to one step's worth at most, and only as far as the token needs.
    const std::size_t needed = state_->held + base64url::decoded_capacity(text_length);
    if (state_->raw.size() < needed) state_->raw.resize(needed);
    return state_->raw.data() + state_->held;
}

Status FernetDecoder::absorb(std::size_t length) {
    std::uint8_t* const raw = state_->raw.data();
    std::size_t at = 0;
    if (!state_->header_done) {
        if (length > 0 && raw[0] != kFernetVersion) return fail();
        if (length < kFernetHeaderLength) {
            state_->held = length;
            return success();
        }
        if (!state_->mac.update({raw, kFernetHeaderLength}) ||
            EVP_DecryptInit_ex(state_->cipher, EVP_aes_128_cbc(), nullptr,
                               state_->encryption_key.data(), raw + kFernetIvOffset) != 1) {
            return crypto_failure();
        }
        state_->encryption_key.clear();
        state_->encryption_key.shrink_to_fit();
        state_->header_done = true;
        at = kFernetHeaderLength;
    }

    // The last 32 bytes seen so far may be the HMAC; everything before them is ciphertext.
    if (length - at > kFernetHmacLength) {
        const std::size_t body = length - at - kFernetHmacLength;
        state_->ciphertext_length += body;
        if (auto status = take_ciphertext({raw + at, body}); !status) return status;
        at += body;
    }
    state_->held = length - at;
    std::memmove(raw, raw + at, state_->held);
    return success();
}

Status FernetDecoder::take_ciphertext(std::span<const std::uint8_t> ciphertext) {
    detail::DecoderState& state = *state_;
    if (!state.worker) {
        if (auto status = state.mac.update(ciphertext); !status) return status;
    } else {
        std::memcpy(grow(state.ciphertext, ciphertext.size(), state.batch_room), ciphertext.data(),
                    ciphertext.size());
        if (state.ciphertext.size() >= kTwoCoreBatch) {
            if (auto status = state.worker->hand_over(state.ciphertext); !status) return status;
        }
    }
    const bool decrypted = append_from_cipher(
        state.plaintext, ciphertext.size() + kAesBlockLength, state.batch_room,
        [&](std::uint8_t* out, int* written) {
            return EVP_DecryptUpdate(state.cipher, out, written, ciphertext.data(),
                                     static_cast<int>(ciphertext.size()));
        });
    if (!decrypted) return fail();
    if (state.plaintext.size() >= kPlaintextBatch) return send_plaintext();
    return success();
}

Status FernetDecoder::send_plaintext() {
    detail::DecoderState& state = *state_;
    if (state.plaintext.empty()) return success();
    auto status = state.sink(state.plaintext);
    state.plaintext.clear();
    return status;
}

Status FernetDecoder::finish() {
    if (state_->failed) return Failure::invalid_token();
    if (state_->partial_length != 0) return fail();  // the text is not whole groups
    if (!state_->header_done || state_->held != kFernetHmacLength) return fail();
    detail::DecoderState& state = *state_;
    if (auto status = send_plaintext(); !status) return status;
    // The thread must be done with the MAC before this one takes it back.
    if (state.worker) {
        if (!state.ciphertext.empty()) {
            if (auto status = state.worker->hand_over(state.ciphertext); !status) return status;
        }
        if (auto status = state.worker->finish(); !status) return status;
    }

    auto expected = state.mac.finish();
    if (!expected) return expected.failure();
    if (CRYPTO_memcmp(expected.value().data(), state_->raw.data(), kFernetHmacLength) != 0)
        return fail();
    if (state_->ciphertext_length == 0 || state_->ciphertext_length % kAesBlockLength != 0)
        return fail();

    std::array<std::uint8_t, kAesBlockLength> last_block{};
    int written = 0;
    const bool padding_ok = EVP_DecryptFinal_ex(state.cipher, last_block.data(), &written) == 1;
    Status sent = success();
    if (padding_ok) sent = state.sink({last_block.data(), static_cast<std::size_t>(written)});
    OPENSSL_cleanse(last_block.data(), last_block.size());
    OPENSSL_cleanse(state_->raw.data(), state_->raw.size());
    state_->held = 0;
    if (!padding_ok) return fail();  // the padding is not valid PKCS #7
    return sent;
}

}  // namespace cloakwing
