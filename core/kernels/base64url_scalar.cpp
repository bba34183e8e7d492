// Portable kernels: one table lookup per two output characters when encoding, one per input
// character when decoding, and no branch on the data.
#include <array>
#include <cstring>

#include "core/base/check.h"
#include "core/kernels/base64url_kernels.h"

namespace cloakwing::base64url::kernels {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kSextetCount = 64;
constexpr std::size_t kGroupChars = 4;
constexpr std::size_t kGroupBytes = 3;

constexpr std::array<std::int8_t, 256> kSextets = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < kSextetCount; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}();

// Both characters for 12 bits at once.
using CharPair = std::array<char, 2>;
constexpr std::array<CharPair, 4096> kCharPairs = [] {
    std::array<CharPair, 4096> table{};
    for (std::size_t bits = 0; bits < table.size(); ++bits) {
        table[bits] = {kAlphabet[bits >> 6], kAlphabet[bits & 63]};
    }
    return table;
}();

// For each position in a group, what its character adds to the three output bytes (the first
// in the low byte of the word); anything outside the alphabet sets the top byte.
constexpr std::uint32_t kInvalid = 0xff000000;
using PositionTable = std::array<std::uint32_t, 256>;

constexpr std::array<PositionTable, kGroupChars> kPositionTables = [] {
    std::array<PositionTable, kGroupChars> tables{};
    for (std::size_t c = 0; c < 256; ++c) {
        const int value = kSextets[c];
        if (value < 0) {
            for (auto& table : tables) table[c] = kInvalid;
            continue;
        }
        const auto v = static_cast<std::uint32_t>(value);
        tables[0][c] = v << 2;
        tables[1][c] = (v >> 4) | ((v & 0x0f) << 12);
        tables[2][c] = ((v >> 2) << 8) | ((v & 0x03) << 22);
        tables[3][c] = v << 16;
    }
    return tables;
}();

std::uint32_t group_word(const char* group) {
    const auto at = [group](std::size_t i) { return static_cast<unsigned char>(group[i]); };
    return kPositionTables[0][at(0)] | kPositionTables[1][at(1)] | kPositionTables[2][at(2)] |
           kPositionTables[3][at(3)];
}

}  // namespace

int sextet(char c) { return kSextets[static_cast<unsigned char>(c)]; }

void encode_groups_scalar(const std::uint8_t* bytes, std::size_t count, char* text) {
    CLOAKWING_EXPECTS(count % kGroupBytes == 0, "whole groups of 3 bytes to encode");
    for (std::size_t at = 0; at < count; at += kGroupBytes, text += kGroupChars) {
        const std::uint32_t bits =
            std::uint32_t{bytes[at]} << 16 | std::uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
        std::memcpy(text, kCharPairs[bits >> 12].data(), 2);
        std::memcpy(text + 2, kCharPairs[bits & 0xfff].data(), 2);
    }
}

bool decode_groups_scalar(const char* text, std::size_t length, std::uint8_t* bytes) {
    CLOAKWING_EXPECTS(length % kGroupChars == 0, "whole groups of 4 characters to decode");
    std::uint32_t seen = 0;
    for (std::size_t at = 0; at < length; at += kGroupChars, bytes += kGroupBytes) {
        const std::uint32_t word = group_word(text + at);
        seen |= word;
        bytes[0] = static_cast<std::uint8_t>(word);
        bytes[1] = static_cast<std::uint8_t>(word >> 8);
        bytes[2] = static_cast<std::uint8_t>(word >> 16);
    }
    return (seen & kInvalid) == 0;
}

}  // namespace cloakwing::base64url::kernels
