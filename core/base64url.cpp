#include "base64url.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace cloakwing::base64url {
namespace {

// The 6-bit value of each URL-safe Base64 character, -1 for anything else. A table, not
// range tests: on random text those branches mispredict and dominated decryption time.
constexpr std::array<std::int8_t, 256> kSextets = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = static_cast<std::int8_t>(i);
        table['a' + i] = static_cast<std::int8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::int8_t>(52 + i);
    table['-'] = 62;
    table['_'] = 63;
    return table;
}();

int sextet(char c) { return kSextets[static_cast<unsigned char>(c)]; }

// Every character to itself but the two that differ; a table, for the same reason.
constexpr std::array<char, 256> kToStandard = [] {
    std::array<char, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<char>(i);
    table['-'] = '+';
    table['_'] = '/';
    return table;
}();

char to_standard_alphabet(char c) { return kToStandard[static_cast<unsigned char>(c)]; }
char to_url_alphabet(char c) { return c == '+' ? '-' : c == '/' ? '_' : c; }

// Padding bytes at the end of the final group; -1 when the padding is malformed or carries
// stray bits in the last data character.
int padding_of(std::string_view group) {
    if (group[3] != '=') return 0;
    if (group[2] == '=') return (sextet(group[1]) & 0x0f) == 0 ? 2 : -1;
    return (sextet(group[2]) & 0x03) == 0 ? 1 : -1;
}

}  // namespace

std::size_t encode_to(std::span<const std::uint8_t> bytes, char* dest) {
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(dest), bytes.data(),
                                        static_cast<int>(bytes.size()));
    std::transform(dest, dest + written, dest, to_url_alphabet);
    return static_cast<std::size_t>(written);
}

void encode_append(std::span<const std::uint8_t> bytes, std::string& out) {
    if (bytes.empty()) return;
    const std::size_t start = out.size();
    out.resize(start + encoded_length(bytes.size()) + 1);
    out.resize(start + encode_to(bytes, out.data() + start));
}

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    encode_append(bytes, out);
    return out;
}

bool decode_append(std::string_view text, bool is_final, std::vector<std::uint8_t>& out) {
    if (text.size() % 4 != 0) return false;
    if (text.empty()) return true;

    const std::string_view last_group = text.substr(text.size() - 4);
    const int padding = is_final ? padding_of(last_group) : 0;
    if (padding < 0) return false;
    const std::size_t data_chars = text.size() - static_cast<std::size_t>(padding);
    int all = 0;  // any -1 sets the sign bit
    for (std::size_t i = 0; i < data_chars; ++i) all |= sextet(text[i]);
    if (all < 0) return false;

    // Translated to the standard alphabet a block at a time, on the stack: no copy of the
    // whole text, and what may be a key is wiped from one small buffer afterwards.
    std::array<char, 4096> standard;
    const std::size_t start = out.size();
    out.resize(start + text.size() / 4 * 3);
    std::size_t decoded_total = 0;
    bool ok = true;
    for (std::size_t at = 0; ok && at < text.size(); at += standard.size()) {
        const std::size_t n = std::min(standard.size(), text.size() - at);
        std::transform(text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + n), standard.begin(),
                       to_standard_alphabet);
        const int decoded = EVP_DecodeBlock(out.data() + start + decoded_total,
                                            reinterpret_cast<const unsigned char*>(standard.data()),
                                            static_cast<int>(n));
        ok = decoded >= 0;
        decoded_total += ok ? static_cast<std::size_t>(decoded) : 0;
    }
    OPENSSL_cleanse(standard.data(), std::min(standard.size(), text.size()));
    if (!ok) {
        out.resize(start);
        return false;
    }
    // EVP_DecodeBlock counts padding as zero bytes; they are not part of the data.
    out.resize(start + decoded_total - static_cast<std::size_t>(padding));
    return true;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    if (!decode_append(text, true, out)) return std::nullopt;
    return out;
}

}  // namespace cloakwing::base64url
