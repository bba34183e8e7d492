// Every way a file operation can fail must leave nothing behind and say the right thing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>

#include "core/console.h"
#include "core/file_operations.h"
#include "core/messages.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// Makes encrypt_file and decrypt_file fail through damaged input, unsuitable paths, a cap on file
// size and cancellation, then checks the outcome's kind, its reason and the folder listing. Most
// tests first make a good encrypted file, provoke the failure, and compare the listing with the
// names that should be there, so a leftover output shows as an extra name. Two tests also capture
// stdout to pin the console line built from the reason. The size cap acts on the whole process, so
// a guard object sets it and puts it back.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// ---- damaged files and wrong passwords -------------------------------------------------

struct Damage {
    // Also names the folder made for the case, so it must be unique and valid as a file name.
    const char* name;
    std::string password;
    // Edits a copy of the good encrypted file in place and may change its length.
    std::function<void(Bytes&)> apply;
};

// Swaps in a different character that is still Base64url, so in the token part only the HMAC can
// notice. The salt is raw bytes, so its cases flip a bit instead.
void flip(Bytes& bytes, std::size_t at) { bytes[at] = bytes[at] == 'A' ? 'B' : 'A'; }

// The file is a 16-byte salt and then the token. For the 1000-byte plaintext the token is 1420
// characters, the file 1436 bytes: the middle, 718, lies in the ciphertext, and 8 from the end
// lies in the HMAC. Dropping 4 characters removes 3 whole bytes, so what remains still decodes. A
// changed salt derives another key, which looks just like a wrong password.
const Damage kDamages[] = {
    {"wrong password", "Abcdefg?", [](Bytes&) {}},
    {"first salt byte", std::string(kPassword), [](Bytes& b) { b[0] ^= 0x01; }},
    {"last salt byte", std::string(kPassword), [](Bytes& b) { b[15] ^= 0x80; }},
    {"token middle", std::string(kPassword), [](Bytes& b) { flip(b, b.size() / 2); }},
    {"token hmac", std::string(kPassword), [](Bytes& b) { flip(b, b.size() - 8); }},
    {"truncated by a group", std::string(kPassword), [](Bytes& b) { b.resize(b.size() - 4); }},
    {"shorter than a salt", std::string(kPassword), [](Bytes& b) { b.resize(10); }},
    {"random bytes", std::string(kPassword), [](Bytes& b) { b = sample_bytes(500, 99); }},
};

using FileFailure = TempFolderTest;

TEST_F(FileFailure, DamageOrAWrongPasswordFailsAsInvalidTokenAndLeavesNothing) {
    write_file(folder_ / "notes.txt", sample_bytes(1000));
    const auto encrypted = encrypt_file(folder_ / "notes.txt", kPassword, folder_);
    ASSERT_TRUE(encrypted.succeeded()) << encrypted.reason;
    // Read once and copied for each case, so no damage carries over into the next.
    const Bytes intact = bytes_of(read_file(encrypted.written));

    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        const fs::path vault = folder_ / damage.name;
        fs::create_directory(vault);
        Bytes damaged = intact;
        damage.apply(damaged);
        write_file(vault / "notes.txt.enc", damaged);

        const FileOutcome decrypted =
            decrypt_file(vault / "notes.txt.enc", damage.password, vault, WhenFolderRefuses::fail);
        EXPECT_EQ(decrypted.kind, FileOutcome::Kind::wrong_password_or_damaged);
        // Kind and empty reason are the same for every case, so the outcome does not tell a wrong
        // password from a damaged file.
        EXPECT_EQ(decrypted.reason, "");
        EXPECT_EQ(listing(vault), (std::set<std::string>{"notes.txt.enc"}));
        // The encrypted input must survive the failed attempt byte for byte.
        EXPECT_EQ(bytes_of(read_file(vault / "notes.txt.enc")), damaged);
    }
}

// The failure carries no text, so its console line is the prefix and one blank.
TEST_F(FileFailure, WrongPasswordPrintsThePrefixAndOneBlank) {
    write_file(folder_ / "notes.txt", bytes_of("secret"));
    const auto encrypted = encrypt_file(folder_ / "notes.txt", kPassword, folder_);
    ASSERT_TRUE(encrypted.succeeded());
    // With the original gone, a notes.txt in the final listing could only have come from the
    // failed decryption.
    fs::remove(folder_ / "notes.txt");
    const FileOutcome decrypted = decrypt_file(encrypted.written, "Abcdefg?", folder_);
    EXPECT_FALSE(decrypted.succeeded());
    testing::internal::CaptureStdout();
    print_error_line(kDecryptionErrorPrefix, decrypted.reason);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Decryption error: \n");
    EXPECT_EQ(listing(folder_), (std::set<std::string>{"notes.txt.enc"}));
}

// ---- the file system refuses -------------------------------------------------------------

TEST_F(FileFailure, MissingInputIsAnIoFailureOnOneLine) {
    const fs::path missing = folder_ / "missing.txt";
    const auto result = encrypt_file(missing, kPassword, folder_);
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.kind, FileOutcome::Kind::not_a_file);
    EXPECT_NE(result.reason.find("missing.txt"), std::string::npos) << result.reason;

    testing::internal::CaptureStdout();
    // A second run must give the same reason as the first, and the exact match shows that the
    // reason brings no line break of its own.
    print_error_line(kEncryptionErrorPrefix, encrypt_file(missing, kPassword, folder_).reason);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Encryption error: " + result.reason + "\n");
    EXPECT_TRUE(listing(folder_).empty());
}

TEST_F(FileFailure, InputThatIsNotARegularFileIsRefusedWithoutWaiting) {
    // Opening a FIFO for reading would wait for a writer forever.
    ASSERT_EQ(mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    // The .enc twins give decryption a FIFO and a folder to refuse as well.
    ASSERT_EQ(mkfifo((folder_ / "pipe.enc").c_str(), 0600), 0);
    fs::create_directory(folder_ / "folder");
    fs::create_directory(folder_ / "folder.enc");
    fs::create_directory(folder_ / "out");
    for (const char* name : {"pipe", "folder"}) {
        SCOPED_TRACE(name);
        const fs::path input = folder_ / name;
        const FileOutcome encrypted = encrypt_file(input, kPassword, folder_ / "out");
        EXPECT_EQ(encrypted.kind, FileOutcome::Kind::not_a_file);
        EXPECT_EQ(encrypted.reason, "not a regular file: " + input.string());

        const fs::path sealed = folder_ / (std::string(name) + ".enc");
        const FileOutcome decrypted =
            decrypt_file(sealed, kPassword, folder_ / "out", WhenFolderRefuses::fail);
        EXPECT_EQ(decrypted.kind, FileOutcome::Kind::not_a_file);
        EXPECT_EQ(decrypted.reason, "not a regular file: " + sealed.string());
    }
    EXPECT_TRUE(listing(folder_ / "out").empty());
}

TEST_F(FileFailure, OutputFolderThatCannotHoldFilesIsAnIoFailure) {
    write_file(folder_ / "notes.txt", bytes_of("secret"));
    write_file(folder_ / "blocker", bytes_of("a file where the folder should be"));
    // One destination exists but is a regular file, the other does not exist. The listing after
    // each shows that encryption does not create the absent folder.
    for (const fs::path& destination : {folder_ / "blocker", folder_ / "absent"}) {
        SCOPED_TRACE(destination);
        const auto result = encrypt_file(folder_ / "notes.txt", kPassword, destination);
        ASSERT_FALSE(result.succeeded());
        EXPECT_EQ(result.kind, FileOutcome::Kind::failed);
        EXPECT_NE(result.reason.find(destination.string()), std::string::npos) << result.reason;
        EXPECT_EQ(listing(folder_), (std::set<std::string>{"blocker", "notes.txt"}));
    }
    EXPECT_EQ(read_file(folder_ / "blocker"), "a file where the folder should be");
}

// Lowers the largest file this process may write, the way a full disk stops a write.
class FileSizeLimit {
  public:
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges. The signal is ignored before the limit drops, since SIGXFSZ
    // kills the process by default; once ignored, a write past the limit fails with EFBIG, "File
    // too large".
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        saved_handler_ = signal(SIGXFSZ, SIG_IGN);  // a failed write, not a dead process
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undoes the steps in reverse, so the default signal action is not back while the low limit
    // still holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, saved_handler_);
    }
    // A copy would restore the saved state twice, the first time while the other guard still needs
    // the limit.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*saved_handler_)(int) = nullptr;
};

class FullDisk : public TempFolderTest, public ::testing::WithParamInterface<std::size_t> {};

// The small file goes through on one thread; the large one writes on a thread of its own.
INSTANTIATE_TEST_SUITE_P(Sizes, FullDisk, ::testing::Values(2 * kMiB, 8 * kMiB),
                         [](const auto& info) { return std::to_string(info.param >> 20) + "MiB"; });

// The input and a good encrypted file are written before the limit falls, as they would exceed it
// themselves. Reading is not limited, so both directions can open their input and fail only when
// writing.
TEST_P(FullDisk, FailsBothWaysAndLeavesNothing) {
    const fs::path input = folder_ / "big.bin";
    const fs::path vault = folder_ / "vault";
    fs::create_directory(vault);
    write_file(input, sample_bytes(GetParam()));
    const auto encrypted = encrypt_file(input, kPassword, vault);
    ASSERT_TRUE(encrypted.succeeded());

    // A quarter of the input, 512 KiB for 2 MiB and 2 MiB for 8 MiB, so the output hits the limit
    // part way. It holds until the test ends and so covers the decryption too.
    FileSizeLimit limit(GetParam() / 4);
    const auto encrypting = encrypt_file(input, kPassword, folder_);
    ASSERT_FALSE(encrypting.succeeded());
    EXPECT_EQ(encrypting.kind, FileOutcome::Kind::failed);
    EXPECT_NE(encrypting.reason.find("File too large"), std::string::npos) << encrypting.reason;
    EXPECT_EQ(listing(folder_), (std::set<std::string>{"big.bin", "vault/", "vault/big.bin.enc"}));

    const FileOutcome decrypting =
        decrypt_file(encrypted.written, kPassword, vault, WhenFolderRefuses::fail);
    EXPECT_EQ(decrypting.kind, FileOutcome::Kind::failed);
    EXPECT_NE(decrypting.reason.find("File too large"), std::string::npos) << decrypting.reason;
    EXPECT_EQ(listing(vault), (std::set<std::string>{"big.bin.enc"}));
}

// ---- cancellation ----------------------------------------------------------------------

// The large file is cancelled while batches wait for the thread that writes them.
TEST_F(FileFailure, CancellingLeavesNothingBehind) {
    for (const std::size_t size : {kMiB + kMiB / 2, 6 * kMiB}) {
        // The size in the name keeps the second round's files apart from the first's, which stay
        // in the folder.
        const fs::path input = folder_ / ("big" + std::to_string(size) + ".bin");
        write_file(input, sample_bytes(size));
        const auto encrypted = encrypt_file(input, kPassword, folder_);
        ASSERT_TRUE(encrypted.succeeded()) << encrypted.reason;
        const auto before = listing(folder_);

        // With stop_at 0 the first report is refused, as no unsigned count is below 0. The last
        // encryption case stops at 1 MiB for the small file and at 5.5 MiB for the large one.
        const struct {
            const char* name;
            bool decrypt;
            std::uint64_t stop_at;  // the progress callback refuses once this much is done
        } kCases[] = {
            {"encrypt at the start", false, 0},
            {"encrypt after a chunk", false, kMiB},
            {"encrypt after several chunks", false, size - kMiB / 2},
            {"decrypt at the start", true, 0},
            {"decrypt after a chunk", true, kMiB},
        };
        for (const auto& [name, decrypt, stop_at] : kCases) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(size) + " bytes");
            std::uint64_t refused_at = 0;
            // Copying stop_at into a capture of its own is needed because some compilers do not
            // let a lambda capture a structured binding through a plain [&].
            const ProgressFn stop = [&, stop_at = stop_at](std::uint64_t done, std::uint64_t) {
                refused_at = done;
                return done < stop_at;
            };
            const FileOutcome outcome = decrypt
                                            ? decrypt_file(encrypted.written, kPassword, folder_,
                                                           WhenFolderRefuses::fail, stop)
                                            : encrypt_file(input, kPassword, folder_, stop);
            EXPECT_EQ(outcome.kind, FileOutcome::Kind::cancelled);
            // Shows that the operation ran as far as the case intended before the callback
            // refused.
            EXPECT_GE(refused_at, stop_at);
            EXPECT_EQ(listing(folder_), before);
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
