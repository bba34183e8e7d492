#include "tests/fuzz/streamed_decode.h"

#include <algorithm>
#include <vector>

#include "core/fernet/fernet_stream.h"
#include "tests/fuzz/fuzz_check.h"

namespace cloakwing::fuzz {

DecryptAnswer streamed_answer(const FernetKey& key, std::string_view text,
                              std::span<const std::uint8_t> piece_lengths) {
    std::vector<std::uint8_t> plaintext;
    auto decoder = FernetDecoder::start(key, [&plaintext](std::span<const std::uint8_t> decrypted) {
        plaintext.insert(plaintext.end(), decrypted.begin(), decrypted.end());
        return success();
    });
    require(decoder.ok(), "a decoder starts with a good key");
    Status status = success();
    auto feed = [&](std::string_view piece) {
        const bool failed_before = !status.ok();
        status = decoder.value().update(piece);
        require(!(failed_before && status.ok()), "a decoder that failed keeps failing");
    };
    for (const std::uint8_t length : piece_lengths) {
        const std::size_t take = std::min<std::size_t>(length, text.size());
        feed(text.substr(0, take));
        text.remove_prefix(take);
    }
    feed(text);
    const bool failed_before = !status.ok();
    status = decoder.value().finish();
    require(!(failed_before && status.ok()), "a decoder that failed cannot finish");
    if (!status) {
        require(status.failure().kind == Failure::Kind::invalid_token,
                "a bad token gives the invalid-token failure, nothing else");
        return {};
    }
    return {true, std::move(plaintext)};
}

}  // namespace cloakwing::fuzz
