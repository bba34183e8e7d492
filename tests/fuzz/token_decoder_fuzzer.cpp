// The streaming decoder, fed a token in pieces cut wherever the input says, must give the
// whole-buffer answer; where the token was built so that the right answer is known, both must
// give that answer; and any token accepted must be the one text its contents encode to, with
// nothing but whitespace after it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/fernet/fernet.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_key.h"
#include "tests/fuzz/streamed_decode.h"
#include "tests/fuzz/token_forge.h"
#include "tests/fuzz/token_plan.h"

namespace cloakwing::fuzz {
namespace {

DecryptAnswer answer_of(const Status& status, std::vector<std::uint8_t> plaintext) {
    if (!status) {
        require(status.failure().kind == Failure::Kind::invalid_token,
                "a bad token gives the invalid-token failure, nothing else");
        return {};
    }
    return {true, std::move(plaintext)};
}

DecryptAnswer whole_buffer_answer(std::string_view text) {
    auto plaintext = Fernet(fuzz_key()).decrypt(text);
    if (!plaintext) return answer_of(plaintext.failure(), {});
    return {true, std::move(plaintext).value()};
}

bool is_canonical(std::string_view text, std::span<const std::uint8_t> plaintext) {
    text = without_trailing_whitespace(text);
    const auto header = read_header(text);
    if (!header) return false;
    auto again = Fernet(fuzz_key()).encrypt(plaintext, header->iv, header->timestamp);
    return again.ok() && again.value() == text;
}

}  // namespace
}  // namespace cloakwing::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cloakwing::fuzz;
    const TokenPlan plan = read_plan({data, size});
    const ForgedToken token = forge_token(plan, fuzz_key());

    const DecryptAnswer whole = whole_buffer_answer(token.text);
    const DecryptAnswer streamed = streamed_answer(fuzz_key(), token.text, plan.piece_lengths);
    require(streamed == whole, "streaming and whole-buffer decoding agree");
    if (token.expected) require(whole == *token.expected, "the decoder gives the known answer");
    if (whole.accepted) {
        require(is_canonical(token.text, whole.plaintext),
                "an accepted token is its contents' one text, with at most whitespace after it");
    }
    return 0;
}
