#pragma once
// Shared helpers for the core tests: scratch folders, file contents, sample data and the
// published vectors.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fernet/fernet_stream.h"
#include "tests/support/scratch_folder.h"

namespace cloakwing::test {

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

Bytes read_file(const fs::path& path);
void write_file(const fs::path& path, std::span<const std::uint8_t> bytes);
// Every name in `folder`, hidden ones included: leftovers must not escape a check.
std::set<std::string> listing(const fs::path& folder);

// One of the files in the vectors folder.
nlohmann::json load_vectors(std::string_view file_name);
// "1985-10-26T01:20:00-07:00" (or "...Z") as seconds since 1970-01-01 UTC.
std::uint64_t unix_seconds(std::string_view rfc3339);

// A fresh folder for each test, removed with everything in it afterwards.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::optional<testing_support::ScratchFolder> scratch_;
    fs::path folder_;
};

}  // namespace cloakwing::test
