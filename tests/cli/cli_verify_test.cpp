// --verify through the real program: each result is read back from the disk before it is
// named, and a disk that gives back other bytes fails the file instead of passing it as done.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/cli/cli_runner.h"

namespace cloakwing::cli::testing {
namespace {

// The program's disk damages what it reads back, from byte `at` on, for this object's life.
class DamagedReadBack {
  public:
    DamagedReadBack(const std::string& damage, std::uint64_t at) {
        ::setenv("LD_PRELOAD", CLOAKWING_FAULTY_READ_BACK, 1);
        ::setenv("CLOAKWING_TEST_READ_BACK_DAMAGE", (damage + ":" + std::to_string(at)).c_str(), 1);
    }
    ~DamagedReadBack() {
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("CLOAKWING_TEST_READ_BACK_DAMAGE");
    }
    DamagedReadBack(const DamagedReadBack&) = delete;
    DamagedReadBack& operator=(const DamagedReadBack&) = delete;
};

using CliVerify = CliTest;

TEST_F(CliVerify, AVerifiedRoundTripGivesBackTheSameBytes) {
    make("notes.txt", "line one\nline two\n");
    const CliRun sealed = run({"encrypt", "--password-stdin", "--verify", "notes.txt"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const CliRun opened =
        run({"decrypt", "--password-stdin", "--verify", "EncryptedFiles/notes.txt.enc"});
    ASSERT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_EQ(read_file(dir() / "DecryptedFiles/notes.txt"), "line one\nline two\n");
}

TEST_F(CliVerify, AResultThatReadsBackOtherwiseFailsAndNothingIsNamed) {
    make("notes.txt", std::string(100'000, 'x'));
    const struct {
        const char* damage;
        std::uint64_t at;
    } kDamages[] = {{"flipped_byte", 5000}, {"lost_block", 3000}, {"short_read", 7000}};
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.damage);
        const DamagedReadBack disk(damage.damage, damage.at);
        const CliRun verified = run(
            {"encrypt", "--password-stdin", "--verify", "--output-dir", "verified", "notes.txt"});
        EXPECT_EQ(verified.exit_code, 1);
        EXPECT_EQ(verified.out, "");
        EXPECT_EQ(verified.err,
                  "Encryption error: notes.txt: the encrypted file did not read back correctly\n");
        EXPECT_FALSE(fs::exists(dir() / "verified"));
    }
    // Without --verify the same disk goes unnoticed: the file passes as written.
    const DamagedReadBack disk("flipped_byte", 5000);
    const CliRun unverified = run({"encrypt", "--password-stdin", "notes.txt"});
    EXPECT_EQ(unverified.exit_code, 0) << unverified.err;
}

}  // namespace
}  // namespace cloakwing::cli::testing
