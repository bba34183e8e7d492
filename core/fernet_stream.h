#pragma once
// Incremental Fernet (version 0x80) encoding and decoding, so that files of any size pass
// through a fixed amount of memory. Feeding a plaintext in any split gives the same token as
// feeding it whole, and the same holds for decoding.
//
// Token layout, before Base64url: 0x80 | timestamp (8, big-endian) | IV (16) |
// AES-128-CBC ciphertext with PKCS #7 padding | HMAC-SHA256 over all of the above (32).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fernet_key.h"
#include "result.h"

namespace cloakwing {

constexpr std::uint8_t kFernetVersion = 0x80;
constexpr std::size_t kFernetIvLength = 16;
constexpr std::size_t kFernetHeaderLength = 1 + 8 + kFernetIvLength;
constexpr std::size_t kFernetHmacLength = 32;

using FernetIv = std::array<std::uint8_t, kFernetIvLength>;

// Length of the token text for a plaintext of `plaintext_length` bytes.
constexpr std::uint64_t fernet_token_length(std::uint64_t plaintext_length) {
    const std::uint64_t raw =
        kFernetHeaderLength + 16 * (plaintext_length / 16 + 1) + kFernetHmacLength;
    return 4 * ((raw + 2) / 3);
}

namespace detail {
struct CryptoState;  // the cipher and MAC contexts, kept out of this header
struct CryptoStateDeleter {
    void operator()(CryptoState* state) const;
};
using CryptoStatePtr = std::unique_ptr<CryptoState, CryptoStateDeleter>;
}  // namespace detail

class FernetEncoder {
  public:
    static Result<FernetEncoder> start(const FernetKey& key, const FernetIv& iv,
                                       std::uint64_t timestamp);

    // Appends the token text that the plaintext so far completes.
    Status update(std::span<const std::uint8_t> plaintext, std::string& token_out);
    // Appends the rest of the token: the last block, the HMAC and the padding of the text.
    Status finish(std::string& token_out);

  private:
    explicit FernetEncoder(detail::CryptoStatePtr state) : state_(std::move(state)) {}
    Status emit(std::span<const std::uint8_t> raw, bool signed_part, std::string& token_out);

    detail::CryptoStatePtr state_;
    std::vector<std::uint8_t> block_;  // cipher output, reused between calls
    std::vector<std::uint8_t> carry_;  // raw token bytes not yet a whole Base64 group
    std::string header_text_;          // made by start, handed out by the first call
};

// Plaintext that `update` hands out is NOT yet authenticated: keep it where nobody can use it
// (memory, a temporary file) until `finish` succeeds. Every failure is the one invalid-token
// failure, and the first one sticks.
class FernetDecoder {
  public:
    static Result<FernetDecoder> start(const FernetKey& key);

    Status update(std::string_view token_text, std::vector<std::uint8_t>& plaintext_out);
    // Checks the HMAC, then the padding, and appends the last plaintext bytes.
    Status finish(std::vector<std::uint8_t>& plaintext_out);

  private:
    explicit FernetDecoder(detail::CryptoStatePtr state) : state_(std::move(state)) {}
    Status consume(std::string_view groups, bool is_final,
                   std::vector<std::uint8_t>& plaintext_out);
    Status fail();

    detail::CryptoStatePtr state_;
    std::string text_carry_;         // token text held back until it is known not to be last
    std::vector<std::uint8_t> raw_;  // decoded bytes: the header, then the possible HMAC tail
    bool header_done_ = false;
    bool failed_ = false;
    std::uint64_t ciphertext_length_ = 0;
};

}  // namespace cloakwing
