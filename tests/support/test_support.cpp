#include "tests/support/test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace cloakwing::testing_support {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string text_of(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes sample_bytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; i += 4) {
        const std::uint32_t word = generator();
        std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(4, count - i));
    }
    return bytes;
}

TokenTextSink appending_to(std::string& token) {
    return [&token](std::string_view text) {
        token += text;
        return success();
    };
}

PlaintextSink appending_to(Bytes& plaintext) {
    return [&plaintext](std::span<const std::uint8_t> decrypted) {
        plaintext.insert(plaintext.end(), decrypted.begin(), decrypted.end());
        return success();
    };
}

Bytes from_hex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

nlohmann::json load_vectors(std::string_view file_name) {
    std::ifstream in(fs::path(CLOAKWING_VECTORS_DIR) / file_name);
    if (!in) throw std::runtime_error("missing vectors: " + std::string(file_name));
    return nlohmann::json::parse(in);
}

std::uint64_t unix_seconds(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS followed by Z or ±HH:MM
    const auto number = [&](std::size_t at, std::size_t length) {
        return std::stoi(std::string(text.substr(at, length)));
    };
    using namespace std::chrono;
    const sys_days day = year{number(0, 4)} / month{static_cast<unsigned>(number(5, 2))} /
                         static_cast<unsigned>(number(8, 2));
    auto local = day + hours{number(11, 2)} + minutes{number(14, 2)} + seconds{number(17, 2)};
    if (text.size() > 19 && text[19] != 'Z') {
        const minutes offset = hours{number(20, 2)} + minutes{number(23, 2)};
        local += text[19] == '-' ? offset : -offset;  // local time minus its offset is UTC
    }
    return static_cast<std::uint64_t>(local.time_since_epoch().count());
}

void TempFolderTest::SetUp() {
    scratch_.emplace();
    folder_ = scratch_->path();
}

void TempFolderTest::TearDown() { scratch_.reset(); }

}  // namespace cloakwing::testing_support
