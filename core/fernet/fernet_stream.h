#pragma once
// core/fernet: the Fernet token: its key, the incremental encoder and decoder, token text and MAC,
// the one-pass AES and HMAC kernel, and the whole-buffer Fernet. Uses core/base and
// core/base64url.
//
// Incremental Fernet (version 0x80) encoding and decoding, so that files of any size pass
// through a fixed amount of memory. Feeding a plaintext in any split gives the same token as
// feeding it whole, and the same holds for decoding.
//
// Token layout, before Base64url: 0x80 | timestamp (8, big-endian) | IV (16) |
// AES-128-CBC ciphertext with PKCS #7 padding | HMAC-SHA256 over all of the above (32).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "core/base/cores.h"
#include "core/base/result.h"
#include "core/base64url/base64url.h"
#include "core/fernet/fernet_key.h"
#include "core/fernet/token_text.h"

namespace cloakwing {

constexpr std::uint8_t kFernetVersion = 0x80;
constexpr std::size_t kFernetTimestampLength = 8;
constexpr std::size_t kFernetIvOffset = 1 + kFernetTimestampLength;
constexpr std::size_t kFernetIvLength = 16;
constexpr std::size_t kFernetHeaderLength = kFernetIvOffset + kFernetIvLength;
constexpr std::size_t kFernetHmacLength = 32;
constexpr std::size_t kAesBlockLength = 16;

using FernetIv = std::array<std::uint8_t, kFernetIvLength>;

// Length of the token text for a plaintext of `plaintext_length` bytes.
constexpr std::uint64_t fernet_token_length(std::uint64_t plaintext_length) {
    return base64url::encoded_length(kFernetHeaderLength +
                                     kAesBlockLength * (plaintext_length / kAesBlockLength + 1) +
                                     kFernetHmacLength);
}

// A fresh IV from the secure random source, for every new token.
Result<FernetIv> random_iv();

namespace detail {
// Everything the coders keep (the cipher, the MAC, the batches, the thread, and the
// decoder's partial text and held bytes) lives in these, out of this header.
struct EncoderState;
struct DecoderState;
struct CoderStateDeleter {
    void operator()(EncoderState* state) const;
    void operator()(DecoderState* state) const;
};
using EncoderStatePtr = std::unique_ptr<EncoderState, CoderStateDeleter>;
using DecoderStatePtr = std::unique_ptr<DecoderState, CoderStateDeleter>;
}  // namespace detail

// Which code encrypts: the fastest this processor has (one pass of AES and the MAC where it
// has the AES and SHA instructions), or OpenSSL alone, which the tests hold the other against.
enum class CipherEngine { fastest, openssl };

class FernetEncoder {
  public:
    // The token's text goes to `sink`. With two cores, the encoder signs, encodes and sends the
    // text on a thread of its own, from start until finish returns: what the sink writes to
    // must not be touched elsewhere meanwhile.
    static Result<FernetEncoder> start(const FernetKey& key, const FernetIv& iv,
                                       std::uint64_t timestamp, TokenTextSink sink,
                                       Cores cores = Cores::one,
                                       CipherEngine engine = CipherEngine::fastest);

    // Encrypts `plaintext`; the text it completes goes to the sink a batch at a time.
    Status update(std::span<const std::uint8_t> plaintext);
    // Sends the rest of the token: the last block, the HMAC and the padding of the text.
    Status finish();

  private:
    explicit FernetEncoder(detail::EncoderStatePtr state);
    // Encrypts whole blocks, or any bytes with OpenSSL, onto the end of the batch.
    Status encrypt_step(std::span<const std::uint8_t> plaintext);
    // Hands the raw bytes gathered so far on to be signed and encoded, here or on the thread.
    Status send_batch();

    detail::EncoderStatePtr state_;
};

// Where decrypted bytes go, in order, one piece at a time (never two calls at once). They are
// NOT yet authenticated until `finish` succeeds: keep them where nobody can use them (memory,
// a temporary file) until then.
using PlaintextSink = std::function<Status(std::span<const std::uint8_t> plaintext)>;

// Every fault of the token is the one invalid-token failure, and the first one sticks; a
// failure of the sink comes back as it is.
class FernetDecoder {
  public:
    // With two cores, the decoder signs the ciphertext on a thread of its own. The sink is
    // called on the caller's thread.
    static Result<FernetDecoder> start(const FernetKey& key, PlaintextSink sink,
                                       Cores cores = Cores::one);

    // The token may be followed by ASCII whitespace (a final line break, say), nothing else.
    Status update(std::string_view token_text);
    // Checks the HMAC, then the padding, and sends the last plaintext bytes.
    Status finish();

  private:
    explicit FernetDecoder(detail::DecoderStatePtr state);
    // Whole groups of token text; only the last may be padded, and then the token ends.
    Status decode_groups(std::string_view groups);
    // Where the decoding of `text_length` more characters goes in the state's `raw`, after
    // the held bytes.
    std::uint8_t* room_for(std::size_t text_length);
    // Takes the first `length` bytes of `raw`: the header, ciphertext, the possible HMAC.
    Status absorb(std::size_t length);
    // Signs ciphertext (with two cores, on the thread) and decrypts it.
    Status take_ciphertext(std::span<const std::uint8_t> ciphertext);
    Status send_plaintext();
    Status fail();

    detail::DecoderStatePtr state_;
};

}  // namespace cloakwing
