#include "core/base64url/base64url.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>

#include "core/kernels/base64url_kernels.h"

namespace cloakwing::base64url {
namespace {

constexpr std::size_t kGroupChars = 4;
constexpr std::size_t kGroupBytes = 3;
constexpr char kPad = '=';

// Bytes that the padding of the final group stands for; nothing when the padding is
// malformed or the last data character carries stray bits.
std::optional<std::size_t> padding_of(std::string_view group) {
    using kernels::sextet;
    constexpr int kStrayBitsOfOneByte = 0x0f;
    constexpr int kStrayBitsOfTwoBytes = 0x03;
    if (group[3] != kPad) return 0;
    if (group[2] == kPad) {
        if ((sextet(group[1]) & kStrayBitsOfOneByte) != 0) return std::nullopt;
        return 2;
    }
    if ((sextet(group[2]) & kStrayBitsOfTwoBytes) != 0) return std::nullopt;
    return 1;
}

}  // namespace

std::size_t encode_to(std::span<const std::uint8_t> bytes, char* dest, Kernel kernel) {
    const std::size_t whole = bytes.size() / kGroupBytes * kGroupBytes;
    if (kernel == Kernel::avx2) {
        kernels::encode_groups_avx2(bytes.data(), whole, dest);
    } else {
        kernels::encode_groups_scalar(bytes.data(), whole, dest);
    }
    const std::size_t rest = bytes.size() - whole;
    if (rest == 0) return whole / kGroupBytes * kGroupChars;

    // The last one or two bytes, padded to a group; their text comes from the same kernel.
    std::array<std::uint8_t, kGroupBytes> last{};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end(), last.begin());
    char* group = dest + whole / kGroupBytes * kGroupChars;
    kernels::encode_groups_scalar(last.data(), last.size(), group);
    for (std::size_t i = rest + 1; i < kGroupChars; ++i) group[i] = kPad;
    OPENSSL_cleanse(last.data(), last.size());  // may be the end of a key
    return encoded_length(bytes.size());
}

std::size_t encode_to(std::span<const std::uint8_t> bytes, char* dest) {
    return encode_to(bytes, dest, fastest_kernel());
}

void encode_append(std::span<const std::uint8_t> bytes, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + encoded_length(bytes.size()));
    encode_to(bytes, out.data() + start);
}

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    encode_append(bytes, out);
    return out;
}

std::optional<std::size_t> decode_to(std::string_view text, Padding padding, std::uint8_t* dest,
                                     Kernel kernel) {
    if (text.size() % kGroupChars != 0) return std::nullopt;
    if (text.empty()) return 0;

    const std::string_view last_group = text.substr(text.size() - kGroupChars);
    const auto padded =
        padding == Padding::allowed_at_end ? padding_of(last_group) : std::optional<std::size_t>(0);
    if (!padded) return std::nullopt;
    // A padded group goes through the kernel with "A" in place of each "=": that adds only
    // zero bits, which the padding check has already asked for.
    const std::size_t bulk_chars = *padded == 0 ? text.size() : text.size() - kGroupChars;
    const std::string_view bulk = text.substr(0, bulk_chars);
    const bool bulk_ok = kernel == Kernel::avx2
                             ? kernels::decode_groups_avx2(bulk.data(), bulk.size(), dest)
                             : kernels::decode_groups_scalar(bulk.data(), bulk.size(), dest);
    if (!bulk_ok) return std::nullopt;
    std::size_t written = decoded_capacity(bulk_chars);
    if (*padded != 0) {
        std::array<char, kGroupChars> group{};
        std::copy(last_group.begin(), last_group.end(), group.begin());
        for (std::size_t i = kGroupChars - *padded; i < kGroupChars; ++i) group[i] = 'A';
        std::array<std::uint8_t, kGroupBytes> bytes{};
        const bool group_ok =
            kernels::decode_groups_scalar(group.data(), group.size(), bytes.data());
        const std::size_t kept = kGroupBytes - *padded;
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept), dest + written);
        written += kept;
        // May be the end of a key.
        OPENSSL_cleanse(group.data(), group.size());
        OPENSSL_cleanse(bytes.data(), bytes.size());
        if (!group_ok) return std::nullopt;
    }
    return written;
}

std::optional<std::size_t> decode_to(std::string_view text, Padding padding, std::uint8_t* dest) {
    return decode_to(text, padding, dest, fastest_kernel());
}

bool decode_append(std::string_view text, Padding padding, std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + decoded_capacity(text.size()));
    const auto written = decode_to(text, padding, out.data() + start);
    out.resize(start + written.value_or(0));
    return written.has_value();
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    if (!decode_append(text, Padding::allowed_at_end, out)) return std::nullopt;
    return out;
}

}  // namespace cloakwing::base64url
