// Whole files through encryption and back: sizes around the 1 MiB chunk, the file format,
// and what the destination folder holds while and after the work is done.
#include <gtest/gtest.h>

#include "fernet.h"
#include "file_operations.h"
#include "key_derivation.h"
#include "support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr std::string_view kPassword = "Abcdefg!";
constexpr std::size_t kMiB = std::size_t{1} << 20;

// Records the last progress report and checks that reports only move forward.
struct ProgressLog {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    ProgressFn fn() {
        return [this](std::uint64_t now_done, std::uint64_t now_total) {
            EXPECT_GE(now_done, done);
            EXPECT_LE(now_done, now_total);
            done = now_done;
            total = now_total;
            return true;
        };
    }
};

class FileRoundTrip : public TempFolderTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FileRoundTrip, DecryptsToTheSameBytesAndLeavesOnlyTheResults) {
    const Bytes plaintext = sample_bytes(GetParam());
    const fs::path input = folder_ / "data.bin";
    const fs::path vault = folder_ / "vault";
    fs::create_directory(vault);
    write_file(input, plaintext);

    ProgressLog progress;
    const auto encrypted = try_encrypt_file(input, kPassword, vault, progress.fn());
    ASSERT_TRUE(encrypted.ok()) << encrypted.failure().text;
    EXPECT_EQ(encrypted.value(), vault / "data.bin.enc");
    EXPECT_EQ(listing(vault), (std::set<std::string>{"data.bin.enc"}));
    EXPECT_EQ(fs::file_size(encrypted.value()), 16 + fernet_token_length(plaintext.size()));
    EXPECT_EQ(progress.done, plaintext.size());
    EXPECT_EQ(progress.total, plaintext.size());
    EXPECT_EQ(read_file(input), plaintext);

    progress = {};
    const auto decrypted = try_decrypt_file(encrypted.value(), kPassword, progress.fn());
    ASSERT_TRUE(decrypted.ok()) << decrypted.failure().text;
    EXPECT_EQ(decrypted.value(), vault / "data.bin");
    EXPECT_EQ(listing(vault), (std::set<std::string>{"data.bin", "data.bin.enc"}));
    EXPECT_EQ(read_file(decrypted.value()), plaintext);
    EXPECT_EQ(progress.done, fs::file_size(encrypted.value()));
}

INSTANTIATE_TEST_SUITE_P(AroundTheChunkSize, FileRoundTrip,
                         ::testing::Values(0, 1, 15, 16, 17, kMiB - 1, kMiB, kMiB + 1,
                                           2 * kMiB + 500),
                         [](const auto& info) { return "bytes_" + std::to_string(info.param); });

using EncryptedFile = TempFolderTest;

TEST_F(EncryptedFile, IsTheSaltThenATokenUnderTheKeyOfPasswordAndSalt) {
    write_file(folder_ / "note.txt", bytes_of("attack at dawn"));
    const auto encrypted = try_encrypt_file(folder_ / "note.txt", kPassword, folder_);
    ASSERT_TRUE(encrypted.ok()) << encrypted.failure().text;
    const Bytes file = read_file(encrypted.value());
    ASSERT_GT(file.size(), 16u);
    const Bytes salt(file.begin(), file.begin() + 16);
    const std::string token(file.begin() + 16, file.end());
    EXPECT_EQ(token.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_="),
              std::string::npos);

    const auto key = derive_key(kPassword, salt);
    ASSERT_TRUE(key.ok());
    const auto plaintext = Fernet::from_key(as_text(key.value()))->decrypt(token);
    ASSERT_TRUE(plaintext.ok());
    EXPECT_EQ(text_of(plaintext.value()), "attack at dawn");
}

// A reader of the destination folder never sees a partial file under a real name.
TEST_F(EncryptedFile, OutputIsAHiddenTemporaryInTheDestinationUntilComplete) {
    const fs::path input = folder_ / "big.bin";
    const fs::path vault = folder_ / "vault";
    fs::create_directory(vault);
    write_file(input, sample_bytes(100'000));

    std::set<std::string> seen;
    const ProgressFn look = [&](std::uint64_t done, std::uint64_t) {
        if (done > 0) seen = listing(vault);
        return true;
    };
    const auto encrypted = try_encrypt_file(input, kPassword, vault, look);
    ASSERT_TRUE(encrypted.ok()) << encrypted.failure().text;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.begin()->front(), '.') << *seen.begin();

    const auto decrypted = try_decrypt_file(encrypted.value(), kPassword, look);
    ASSERT_TRUE(decrypted.ok()) << decrypted.failure().text;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.count("big.bin"), 0u);
    seen.erase("big.bin.enc");
    EXPECT_EQ(seen.begin()->front(), '.') << *seen.begin();
    EXPECT_EQ(listing(vault), (std::set<std::string>{"big.bin", "big.bin.enc"}));
}

}  // namespace
}  // namespace cloakwing::test
