// Writes the fuzzers' starting inputs: the published vectors' tokens, real tokens made here
// under the fuzz key (and, for files, under the fuzz password), and tokens built to reach each
// stage of decoding. Everything is fixed, so the same build makes the same seeds.
//
// Usage: cloakwing-fuzz-seeds VECTORS_FOLDER OUTPUT_FOLDER
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "core/fernet/fernet.h"
#include "core/keys/key_derivation.h"
#include "tests/fuzz/fuzz_key.h"
#include "tests/fuzz/token_plan.h"

namespace cloakwing::fuzz {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const char* const kVectorFiles[] = {"verify.json", "invalid.json", "generate.json"};
// Plaintext lengths around the AES block and the Base64 group.
constexpr std::size_t kPayloadLengths[] = {0, 1, 15, 16, 17, 32, 33, 100};
// Pieces that cut the header, a Base64 group, the HMAC tail, and empty ones.
const std::vector<std::uint8_t> kCuts[] = {{}, {1, 2, 3}, {4, 33, 0, 1}, {34, 0, 43, 44}};

Bytes counting_bytes(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

class SeedFolder {
  public:
    explicit SeedFolder(fs::path path) : path_(std::move(path)) { fs::create_directories(path_); }

    void write(const std::string& name, std::span<const std::uint8_t> bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write seed " + (path_ / name).string());
    }

  private:
    fs::path path_;
};

std::vector<std::string> vector_tokens(const fs::path& vectors_folder) {
    std::vector<std::string> tokens;
    for (const char* file_name : kVectorFiles) {
        std::ifstream in(vectors_folder / file_name);
        if (!in) throw std::runtime_error(std::string("cannot read vectors ") + file_name);
        for (const auto& vector : nlohmann::json::parse(in)) {
            tokens.push_back(vector.at("token").get<std::string>());
        }
    }
    return tokens;
}

void write_token_seeds(const SeedFolder& seeds, const std::vector<std::string>& tokens) {
    int count = 0;
    for (const std::string& token : tokens) {
        for (const auto& cut : kCuts) {
            TokenPlan plan{.shape = TokenShape::raw_text, .piece_lengths = cut};
            plan.payload = bytes_of(token);
            seeds.write("vector-" + std::to_string(count++), write_plan(plan));
        }
    }
    // A token saved by an editor ends with a line break.
    for (const char* ending : {"\n", " \r\n"}) {
        const TokenPlan plan{.shape = TokenShape::raw_text,
                             .payload = bytes_of(tokens.front() + ending)};
        seeds.write("vector-" + std::to_string(count++), write_plan(plan));
    }
    for (std::size_t length : kPayloadLengths) {
        for (std::size_t cut = 0; cut < std::size(kCuts); ++cut) {
            const TokenPlan plan{.shape = TokenShape::sealed,
                                 .piece_lengths = kCuts[cut],
                                 .payload = counting_bytes(length, 0)};
            seeds.write("sealed-" + std::to_string(length) + "-" + std::to_string(cut),
                        write_plan(plan));
        }
    }
    // Around the encoder's 48 KiB plaintext steps and the decoder's 64 KiB text steps.
    for (const std::uint16_t steps : {188, 192, 256}) {
        for (const std::uint8_t extra : {0, 1, 255}) {
            const TokenPlan plan{.shape = TokenShape::sealed_long,
                                 .edit_value = extra,
                                 .edit_position = steps,
                                 .piece_lengths = kCuts[2],
                                 .payload = counting_bytes(7, 0)};
            seeds.write("long-" + std::to_string(steps) + "-" + std::to_string(extra),
                        write_plan(plan));
        }
    }
    for (std::uint8_t edit = 0; edit < kTextEditCount; ++edit) {
        const TokenPlan plan{.shape = TokenShape::sealed_edited,
                             .edit = static_cast<TextEdit>(edit),
                             .edit_value = 'A',
                             .edit_position = 40,
                             .payload = counting_bytes(20, 0)};
        seeds.write("edited-" + std::to_string(edit), write_plan(plan));
    }
    // Plaintext blocks whose last bytes are good padding, bad padding, and a whole padding block.
    Bytes good = bytes_of("hello");
    good.resize(16, 11);
    Bytes zero_padding = counting_bytes(15, 1);
    zero_padding.push_back(0);
    Bytes too_long = counting_bytes(15, 1);
    too_long.push_back(17);
    Bytes mixed(16, 4);
    mixed[13] = 3;
    Bytes padding_block = counting_bytes(16, 1);
    padding_block.resize(32, 16);
    const Bytes blocks[] = {good, zero_padding, too_long, mixed, padding_block};
    for (std::size_t i = 0; i < std::size(blocks); ++i) {
        const TokenPlan plan{.shape = TokenShape::signed_blocks, .payload = blocks[i]};
        seeds.write("signed-blocks-" + std::to_string(i), write_plan(plan));
    }
    for (std::size_t length : {0, 15, 16, 32}) {
        const TokenPlan plan{.shape = TokenShape::signed_body,
                             .payload = counting_bytes(length, 0x40)};
        seeds.write("signed-body-" + std::to_string(length), write_plan(plan));
    }
}

// Under the file fuzzer's one key, whatever the salt: that fuzzer gives it for every salt.
Bytes encrypted_file(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> plaintext) {
    auto token = Fernet(FernetKey(file_key().key)).encrypt(plaintext, kFuzzIv, kFuzzTimestamp);
    if (!token) throw std::runtime_error("cannot encrypt a seed");
    Bytes file(salt.begin(), salt.end());
    file.insert(file.end(), token.value().begin(), token.value().end());
    return file;
}

void write_file_seeds(const SeedFolder& seeds, const std::vector<std::string>& tokens) {
    const Bytes salt(kFuzzFileSalt.begin(), kFuzzFileSalt.end());
    for (std::size_t length : {0, 1, 16, 100}) {
        seeds.write("real-" + std::to_string(length),
                    encrypted_file(salt, counting_bytes(length, 0x61)));
    }
    seeds.write("other-salt", encrypted_file(counting_bytes(kSaltLength, 0x20), bytes_of("hi")));
    seeds.write("empty", {});
    seeds.write("salt-only", salt);
    Bytes wrong_key = salt;
    wrong_key.insert(wrong_key.end(), tokens.front().begin(), tokens.front().end());
    seeds.write("wrong-key", wrong_key);
}

// A padding-choice byte, then text: the vectors' tokens and the key, with and without
// padding allowed.
void write_base64url_seeds(const SeedFolder& seeds, const std::vector<std::string>& tokens) {
    std::vector<std::string> texts = tokens;
    texts.emplace_back(kFuzzKeyText);
    int count = 0;
    for (const std::string& text : texts) {
        for (const std::uint8_t padding_choice : {0, 1}) {
            Bytes seed = {padding_choice};
            seed.insert(seed.end(), text.begin(), text.end());
            seeds.write("text-" + std::to_string(count++), seed);
        }
    }
}

}  // namespace
}  // namespace cloakwing::fuzz

int main(int argc, char** argv) {
    using namespace cloakwing::fuzz;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s VECTORS_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const auto tokens = vector_tokens(argv[1]);
        const fs::path output = argv[2];
        write_token_seeds(SeedFolder(output / "token-decoder"), tokens);
        // The same token plans, held against the OpenSSL reference.
        write_token_seeds(SeedFolder(output / "token-differential"), tokens);
        write_file_seeds(SeedFolder(output / "file-decrypt"), tokens);
        write_base64url_seeds(SeedFolder(output / "base64url"), tokens);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
