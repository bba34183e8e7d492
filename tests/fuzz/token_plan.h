#pragma once
// How the token fuzzer reads its input: a few control bytes saying which kind of token to build
// from the payload and where to cut its text, then the payload. The seed maker writes the same
// form, so both sides go through these two functions.
//
// Layout: shape | edit | edit value | edit position (2, big-endian) | piece count |
// piece lengths (one byte each) | payload. Missing control bytes read as zero.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cloakwing::fuzz {

// What the payload becomes before it reaches the decoder.
enum class TokenShape : std::uint8_t {
    raw_text,       // the payload is the token text itself
    sealed,         // a real token for the payload
    sealed_edited,  // a real token for the payload, then one edit to its text
    signed_blocks,  // the payload's whole blocks encrypted without padding and signed: the MAC
                    // passes and the payload's own last bytes are the padding under test
    signed_body,    // the payload as ciphertext of any length, signed: the MAC passes, the
                    // length and padding checks decide
    sealed_long,    // a real token for the payload repeated out to a length the edit position
                    // and value give, up to 32 KiB: past the fuzz build's small batches
};
inline constexpr std::uint8_t kTokenShapeCount = 6;

enum class TextEdit : std::uint8_t {
    flip,          // XOR one character with the edit value
    truncate,      // cut the text at the edit position
    erase,         // remove one character
    insert,        // insert the edit value as a character
    drop_padding,  // remove the trailing '='
    add_padding,   // append one more '='
};
inline constexpr std::uint8_t kTextEditCount = 6;

inline constexpr std::size_t kMaxPieces = 15;

struct TokenPlan {
    TokenShape shape = TokenShape::raw_text;
    TextEdit edit = TextEdit::flip;
    std::uint8_t edit_value = 0;
    std::uint16_t edit_position = 0;          // taken modulo the text length
    std::vector<std::uint8_t> piece_lengths;  // the decoder gets these pieces, then the rest
    std::vector<std::uint8_t> payload;
};

TokenPlan read_plan(std::span<const std::uint8_t> input);
std::vector<std::uint8_t> write_plan(const TokenPlan& plan);

}  // namespace cloakwing::fuzz
