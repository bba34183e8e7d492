// The program under test (CLOAKWING_CLI: the Windows build under Wine in scripts/windows-test.sh,
// the aarch64 build under qemu in scripts/aarch64-test.sh) against this platform's build of the
// same sources and against Python's Fernet: each opens what the other wrote, byte for byte. Run
// against this platform's own build, the cases show nothing new and are skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/cli/cli_runner.h"

namespace cloakwing::cli::testing {
namespace {

bool driving_other_build() { return std::getenv("CLOAKWING_CLI") != nullptr; }
bool driving_windows_program() { return std::getenv("CLOAKWING_WINDOWS_CLI") != nullptr; }

class OtherBuildTest : public CliTest {
  protected:
    void SetUp() override {
        if (!driving_other_build()) GTEST_SKIP() << "only when CLOAKWING_CLI is another build";
    }
    CliRun run_here(const std::vector<std::string>& args) {
        std::vector<std::string> command = {CLOAKWING_CLI_PATH};
        command.insert(command.end(), args.begin(), args.end());
        return run_program(dir(), command, kPasswordLine);
    }
};

std::string every_byte() {
    std::string bytes;
    for (int round = 0; round < 300; ++round) {
        for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    }
    return bytes + "\r\n\x1a";
}

TEST_F(OtherBuildTest, EachDecryptsWhatTheOtherEncrypted) {
    // Letters outside ASCII in the name: the Windows program takes them from the wide
    // command line and names the output in UTF-16.
    make("données résumé.bin", every_byte());
    const CliRun sealed = run({"encrypt", "--password-stdin", "données résumé.bin"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    EXPECT_EQ(sealed.out, at("EncryptedFiles/données résumé.bin.enc") + "\n");
    const CliRun opened = run_here({"decrypt", "--password-stdin", "--output-dir", "here",
                                    "EncryptedFiles/données résumé.bin.enc"});
    ASSERT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_EQ(read_file(dir() / "here/données résumé.bin"), every_byte());

    const CliRun sealed_here =
        run_here({"encrypt", "--password-stdin", "--output-dir", "there", "données résumé.bin"});
    ASSERT_EQ(sealed_here.exit_code, 0) << sealed_here.err;
    const CliRun back = run({"decrypt", "--password-stdin", "there/données résumé.bin.enc"});
    ASSERT_EQ(back.exit_code, 0) << back.err;
    EXPECT_EQ(read_file(dir() / "DecryptedFiles/données résumé.bin"), every_byte());
}

TEST_F(OtherBuildTest, PythonFernetDecryptsWhatItEncrypted) {
    if (std::system("python3 -c 'import cryptography' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3-cryptography is not installed";
    }
    make("note.txt", every_byte());
    ASSERT_EQ(run({"encrypt", "--password-stdin", "note.txt"}).exit_code, 0);
    const CliRun python = run_program(dir(),
                                      {"/usr/bin/python3", CLOAKWING_FERNET_PEER, "decrypt",
                                       "EncryptedFiles/note.txt.enc", "by-python.txt"},
                                      kPasswordLine);
    ASSERT_EQ(python.exit_code, 0) << python.err;
    EXPECT_EQ(read_file(dir() / "by-python.txt"), every_byte());
}

TEST_F(OtherBuildTest, NamesWindowsRefusesAreRefusedAndNothingIsOverwritten) {
    if (!driving_windows_program()) GTEST_SKIP() << "only the Windows build refuses these";
    // Valid here; on Windows "report." would be written as "report".
    make("report.", "plain");
    ASSERT_EQ(run_here({"encrypt", "--password-stdin", "report."}).exit_code, 0);
    fs::create_directories(dir() / "DecryptedFiles");
    make("DecryptedFiles/report", "already here");
    const CliRun refused = run({"decrypt", "--password-stdin", "EncryptedFiles/report..enc"});
    EXPECT_EQ(refused.exit_code, 1);
    const std::string said = refused.out + refused.err;
    EXPECT_NE(said.find("Windows drops a dot or blank at the end of a name"), std::string::npos)
        << said;
    // Nothing overwritten, and the discarded output left no temporary behind.
    EXPECT_EQ(listing(dir() / "DecryptedFiles"), std::set<std::string>{"report"});
    EXPECT_EQ(read_file(dir() / "DecryptedFiles/report"), "already here");

    // Never overwritten: the second output takes a numbered name.
    make("a.txt", "one");
    ASSERT_EQ(run({"encrypt", "--password-stdin", "a.txt"}).exit_code, 0);
    ASSERT_EQ(run({"encrypt", "--password-stdin", "a.txt"}).exit_code, 0);
    EXPECT_EQ(listing(dir() / "EncryptedFiles"),
              (std::set<std::string>{"a (2).txt.enc", "a.txt.enc", "report..enc"}));
}

// A drive letter Wine has no drive for, as "Q:": its drives are the links in the prefix.
std::string missing_drive() {
    const char* prefix = std::getenv("WINEPREFIX");
    for (char letter = 'q'; prefix != nullptr && letter <= 'y'; ++letter) {
        const std::string drive = std::string(1, letter) + ":";
        std::error_code error;
        if (!fs::exists(fs::symlink_status(fs::path(prefix) / "dosdevices" / drive, error))) {
            return std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":";
        }
    }
    return {};
}

// Each of Windows' refusals in the words that say what is wrong, and nothing made. The wrapper
// shows Windows' backslashes as slashes.
TEST_F(OtherBuildTest, WindowsRefusalsAreSaidForWhatTheyAre) {
    if (!driving_windows_program()) GTEST_SKIP() << "only the Windows build refuses these";
    const std::string drive = missing_drive();
    if (drive.empty()) GTEST_SKIP() << "no free drive letter in the Wine prefix";
    make("a.txt", "plain");
    fs::create_directory(dir() / "in");
    const auto before = listing(dir());
    const struct {
        std::vector<std::string> args;
        std::string said;
    } kCases[] = {
        {{"encrypt", "--password-stdin", "--output-dir", drive + "\\out", "a.txt"},
         "Cannot create output folder " + drive + "/out: there is no drive " + drive + "\n"},
        {{"encrypt", "--password-stdin", "in\\CON"},
         "Encryption error: cannot open in/CON: CON is a reserved device name on Windows\n"},
        {{"decrypt", "--password-stdin", "in\\nul.enc"},
         "Not an encrypted file: in/nul.enc (nul.enc is a reserved device name on Windows)\n"},
        {{"encrypt", "--password-stdin", "--output-dir", "aux\\x", "a.txt"},
         "Cannot create output folder aux/x: aux is a reserved device name on Windows\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.said);
        const CliRun refused = run(c.args);
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_EQ(refused.err, c.said);
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_EQ(listing(dir()), before);
}

}  // namespace
}  // namespace cloakwing::cli::testing
