#pragma once
// What the GoogleTest programs share besides the files (test_files.h): sample data, the
// published vectors and a fixture with a fresh folder for each test.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fernet/fernet_stream.h"
#include "tests/support/test_files.h"

namespace cloakwing::testing_support {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The key of the published Fernet vectors, for codec tests that need no key derivation.
inline constexpr std::string_view kVectorKey = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";

Bytes bytes_of(std::string_view text);
std::string text_of(std::span<const std::uint8_t> bytes);
// Reproducible bytes that look random, so a failure can be replayed.
Bytes sample_bytes(std::size_t count, std::uint32_t seed = 1);
Bytes from_hex(std::string_view hex);

// Sinks that append what the encoder or the decoder sends.
TokenTextSink appending_to(std::string& token);
PlaintextSink appending_to(Bytes& plaintext);

// One of the files in the vectors folder.
nlohmann::json load_vectors(std::string_view file_name);
// "1985-10-26T01:20:00-07:00" (or "...Z") as seconds since 1970-01-01 UTC.
std::uint64_t unix_seconds(std::string_view rfc3339);

// A fresh folder for each test, removed with everything in it afterwards.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::optional<ScratchFolder> scratch_;
    fs::path folder_;
};

}  // namespace cloakwing::testing_support

// The core's tests are written in this namespace and name the helpers unqualified.
namespace cloakwing::test {
using namespace cloakwing::testing_support;
}  // namespace cloakwing::test
