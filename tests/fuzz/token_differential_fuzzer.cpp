// The streaming decoder against a plain reference on OpenSSL's one-shot calls: real tokens,
// tokens with one edit, tokens signed over chosen padding or ciphertext and arbitrary text,
// each fed to the decoder in the pieces the input chooses, must get the same answer from both.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_key.h"
#include "tests/fuzz/reference_fernet.h"
#include "tests/fuzz/streamed_decode.h"
#include "tests/fuzz/token_forge.h"
#include "tests/fuzz/token_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cloakwing::fuzz;
    const TokenPlan plan = read_plan({data, size});
    const ForgedToken token = forge_token(plan, fuzz_key());
    const DecryptAnswer reference = reference_decrypt(fuzz_key(), token.text);
    if (token.expected) require(reference == *token.expected, "the reference is right");
    require(streamed_answer(fuzz_key(), token.text, plan.piece_lengths) == reference,
            "the streaming decoder and the OpenSSL reference agree");
    return 0;
}
