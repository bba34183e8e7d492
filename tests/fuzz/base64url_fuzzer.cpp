// Cloakwing's Base64url, every kernel this processor runs, against OpenSSL: the input decoded
// as text must give the strict reference answer, the input encoded as bytes must give the
// reference text and decode back to itself. Buffers are exactly as large as the codec asks, so
// AddressSanitizer sees any kernel that reads or writes past them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/base64url/base64url.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/reference_base64url.h"

namespace cloakwing::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using base64url::Kernel;
using base64url::Padding;

std::vector<Kernel> kernels_here() {
    if (base64url::fastest_kernel() == Kernel::avx2) return {Kernel::scalar, Kernel::avx2};
    return {Kernel::scalar};
}

std::optional<Bytes> decoded(std::string_view whole_groups, Padding padding, Kernel kernel) {
    Bytes out(base64url::decoded_capacity(whole_groups.size()));
    const auto length = base64url::decode_to(whole_groups, padding, out.data(), kernel);
    if (!length) return std::nullopt;
    require(*length <= out.size(), "decoding stays within its capacity");
    out.resize(*length);
    return out;
}

std::string encoded(std::span<const std::uint8_t> bytes, Kernel kernel) {
    std::string text(base64url::encoded_length(bytes.size()), '\0');
    const std::size_t length = base64url::encode_to(bytes, text.data(), kernel);
    require(length == text.size(), "encoding writes its announced length");
    return text;
}

std::optional<Bytes> expected_decoding(std::string_view text, Padding padding) {
    const bool padded = !text.empty() && text.back() == '=';
    if (padded && padding == Padding::refused) return std::nullopt;
    return reference_decode(text);
}

}  // namespace
}  // namespace cloakwing::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cloakwing::fuzz;
    if (size == 0) return 0;
    const Padding padding = data[0] % 2 == 0 ? Padding::refused : Padding::allowed_at_end;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    // A copy of exactly the whole groups, so that reading past them is caught.
    const std::vector<char> text(input.begin(), input.begin() + input.size() / 4 * 4);
    const std::string_view groups(text.data(), text.size());

    const auto expected = expected_decoding(groups, padding);
    const std::string reference_text = reference_encode(input);
    for (const Kernel kernel : kernels_here()) {
        require(decoded(groups, padding, kernel) == expected, "decoding gives the strict answer");
        const std::string text_of_input = encoded(input, kernel);
        require(text_of_input == reference_text, "encoding gives the reference text");
        require(decoded(text_of_input, Padding::allowed_at_end, kernel) ==
                    Bytes(input.begin(), input.end()),
                "encoded bytes decode back to themselves");
    }
    return 0;
}
