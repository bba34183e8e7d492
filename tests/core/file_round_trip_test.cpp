// Whole files through encryption and back: sizes around the 1 MiB chunk, the file format,
// and what the destination folder holds while and after the work is done.
#include <gtest/gtest.h>

#include <chrono>

#include "core/base64url/base64url.h"
#include "core/fernet/fernet.h"
#include "core/file_operations.h"
#include "core/files/temporary_files.h"
#include "core/keys/key_derivation.h"
#include "core/keys/prepared_key.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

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
    const FileOutcome encrypted = encrypt_file(input, kPassword, vault, progress.fn());
    ASSERT_EQ(encrypted.kind, FileOutcome::Kind::written) << encrypted.reason;
    EXPECT_EQ(encrypted.written, vault / "data.bin.enc");
    EXPECT_EQ(listing(vault), (std::set<std::string>{"data.bin.enc"}));
    EXPECT_EQ(fs::file_size(encrypted.written), 16 + fernet_token_length(plaintext.size()));
    EXPECT_EQ(progress.done, plaintext.size());
    EXPECT_EQ(progress.total, plaintext.size());
    EXPECT_EQ(bytes_of(read_file(input)), plaintext);

    progress = {};
    const FileOutcome decrypted =
        decrypt_file(encrypted.written, kPassword, vault, WhenFolderRefuses::fail, progress.fn());
    ASSERT_EQ(decrypted.kind, FileOutcome::Kind::written) << decrypted.reason;
    EXPECT_EQ(decrypted.written, vault / "data.bin");
    EXPECT_EQ(listing(vault), (std::set<std::string>{"data.bin", "data.bin.enc"}));
    EXPECT_EQ(bytes_of(read_file(decrypted.written)), plaintext);
    EXPECT_EQ(progress.done, fs::file_size(encrypted.written));
}

// From 4 MiB on, the MAC, the Base64 and the writing run on a thread beside the cipher.
INSTANTIATE_TEST_SUITE_P(AroundTheChunkSize, FileRoundTrip,
                         ::testing::Values(0, 1, 15, 16, 17, kMiB - 1, kMiB, kMiB + 1,
                                           2 * kMiB + 500, 4 * kMiB - 1, 4 * kMiB, 9 * kMiB + 3),
                         [](const auto& info) { return "bytes_" + std::to_string(info.param); });

using EncryptedFile = TempFolderTest;

TEST_F(EncryptedFile, IsTheSaltThenATokenUnderTheKeyOfPasswordAndSalt) {
    write_file(folder_ / "note.txt", bytes_of("attack at dawn"));
    const auto encrypted = encrypt_file(folder_ / "note.txt", kPassword, folder_);
    ASSERT_TRUE(encrypted.succeeded()) << encrypted.reason;
    const Bytes file = bytes_of(read_file(encrypted.written));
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

// The same file encrypted twice with one salt, so under one key: the IV drawn for each file
// still keeps the two ciphertexts apart, down to the first block.
TEST_F(EncryptedFile, TheSameFileUnderTheSameKeyGetsItsOwnIvEachTime) {
    Bytes plaintext = sample_bytes(16);
    plaintext.insert(plaintext.end(), plaintext.begin(), plaintext.end());
    write_file(folder_ / "note.txt", plaintext);
    const auto prepared = prepare_key_to_encrypt(kPassword);
    ASSERT_TRUE(prepared.ok()) << prepared.failure().text;
    std::vector<Bytes> raws;
    for (const char* name : {"one", "two"}) {
        fs::create_directory(folder_ / name);
        const FileOutcome encrypted = encrypt_file(
            folder_ / "note.txt", kPassword, folder_ / name, {},
            std::optional<PreparedKey>(PreparedKey{prepared.value().salt, prepared.value().key}));
        ASSERT_TRUE(encrypted.succeeded()) << encrypted.reason;
        const Bytes file = bytes_of(read_file(encrypted.written));
        const auto raw = base64url::decode(std::string(file.begin() + kSaltLength, file.end()));
        ASSERT_TRUE(raw.has_value());
        raws.push_back(*raw);
    }
    const auto part = [](const Bytes& raw, std::size_t from, std::size_t length) {
        return Bytes(raw.begin() + static_cast<std::ptrdiff_t>(from),
                     raw.begin() + static_cast<std::ptrdiff_t>(from + length));
    };
    EXPECT_NE(part(raws[0], kFernetIvOffset, kFernetIvLength),
              part(raws[1], kFernetIvOffset, kFernetIvLength));
    EXPECT_NE(part(raws[0], kFernetIvOffset, kFernetIvLength), Bytes(kFernetIvLength, 0));
    EXPECT_NE(part(raws[0], kFernetHeaderLength, 16), part(raws[1], kFernetHeaderLength, 16));
}

// Peers may check a token's age, so the time it carries is in seconds since 1970, read
// from the clock when the file is made.
TEST_F(EncryptedFile, TokenCarriesTheTimeOfEncryptionInSeconds) {
    write_file(folder_ / "note.txt", bytes_of("attack at dawn"));
    const auto seconds_now = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    };
    const std::uint64_t before = seconds_now();
    const auto encrypted = encrypt_file(folder_ / "note.txt", kPassword, folder_);
    const std::uint64_t after = seconds_now();
    ASSERT_TRUE(encrypted.succeeded()) << encrypted.reason;
    const Bytes file = bytes_of(read_file(encrypted.written));
    const auto raw = base64url::decode(std::string(file.begin() + kSaltLength, file.end()));
    ASSERT_TRUE(raw.has_value());
    std::uint64_t stamped = 0;
    for (std::size_t i = 1; i <= 8; ++i) stamped = (stamped << 8) | (*raw)[i];
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
}

// A reader of the destination folder never sees a partial file under a real name: it has no
// name at all, or a hidden temporary one (with its mark) where the file system cannot make a
// nameless file.
TEST_F(EncryptedFile, OutputHasNoRealNameInTheDestinationUntilComplete) {
    const fs::path input = folder_ / "big.bin";
    const fs::path vault = folder_ / "vault";
    fs::create_directory(vault);
    write_file(input, sample_bytes(100'000));

    std::set<std::string> seen;
    int looks = 0;
    const ProgressFn look = [&](std::uint64_t done, std::uint64_t) {
        if (done > 0) {
            seen = listing(vault);
            // A named temporary's mark beside it holds none of the file.
            std::erase_if(seen, [](const std::string& name) { return is_our_mark_name(name); });
            ++looks;
        }
        return true;
    };
    const auto encrypted = encrypt_file(input, kPassword, vault, look);
    ASSERT_TRUE(encrypted.succeeded()) << encrypted.reason;
    ASSERT_GT(looks, 0);
    ASSERT_LE(seen.size(), 1u);
    for (const std::string& name : seen) EXPECT_EQ(name.front(), '.') << name;

    const FileOutcome decrypted =
        decrypt_file(encrypted.written, kPassword, vault, WhenFolderRefuses::fail, look);
    ASSERT_EQ(decrypted.kind, FileOutcome::Kind::written) << decrypted.reason;
    ASSERT_GT(looks, 1);
    EXPECT_EQ(seen.count("big.bin"), 0u);
    seen.erase("big.bin.enc");
    ASSERT_LE(seen.size(), 1u);
    for (const std::string& name : seen) EXPECT_EQ(name.front(), '.') << name;
    EXPECT_EQ(listing(vault), (std::set<std::string>{"big.bin", "big.bin.enc"}));
}

}  // namespace
}  // namespace cloakwing::test
