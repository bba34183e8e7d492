// The command line as a user meets it: the real program, run in a folder of its own.
// Every encryption or decryption costs a key derivation (far more under the sanitizers), so
// the cases share runs where they can and decrypt a ready-made file where that is enough.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/console/password_prompt.h"
#include "tests/cli/cli_runner.h"

namespace cloakwing::cli::testing {
namespace {

// Failure lines name the file they are about.
constexpr const char* kInvalidTokenLine =
    "Decryption error: hello.txt.enc: wrong password or corrupted file\n";

// Bytes a text-mode or chunking mistake would change: every byte value, an odd length.
std::string binary_sample() {
    std::string bytes;
    for (int round = 0; round < 1000; ++round) {
        for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    }
    return bytes + "odd";
}

// `files` and the folders that hold them, as `listing` shows them.
std::set<std::string> tree_of(const std::vector<std::string>& files) {
    std::set<std::string> names;
    for (const std::string& file : files) {
        names.insert(file);
        for (fs::path folder = fs::path(file).parent_path(); !folder.empty();
             folder = folder.parent_path()) {
            names.insert(folder.string() + "/");
        }
    }
    return names;
}

// ---- both directions -------------------------------------------------------------------

TEST_F(CliTest, EncryptThenDecryptGivesBackTheSameBytes) {
    const struct {
        const char* name;
        std::vector<std::string> encrypt_options;
        std::vector<std::string> decrypt_options;
        std::string encrypted_folder;
        std::string decrypted_folder;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"default folders",
         {},
         {},
         "EncryptedFiles",
         "DecryptedFiles",
         {{"data.bin", binary_sample()}, {"my notes.txt", "line one\r\nline two\n"}}},
        {"--output-dir with missing parents",
         {"--output-dir", "out/sealed/here"},
         {"--output-dir=out/opened/here"},
         "out/sealed/here",
         "out/opened/here",
         {{"data.bin", binary_sample()}}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder work;
        std::vector<std::string> encrypt = {"encrypt", "--password-stdin"};
        std::vector<std::string> decrypt = {"decrypt", "--password-stdin"};
        encrypt.insert(encrypt.end(), c.encrypt_options.begin(), c.encrypt_options.end());
        decrypt.insert(decrypt.end(), c.decrypt_options.begin(), c.decrypt_options.end());
        std::vector<std::string> sealed_paths, opened_paths, expected_tree;
        for (const auto& [name, bytes] : c.files) {
            const std::string sealed = c.encrypted_folder + "/" + name + ".enc";
            const std::string opened = c.decrypted_folder + "/" + name;
            write_file(work.path() / name, bytes);
            encrypt.push_back(name);
            decrypt.push_back(sealed);
            sealed_paths.push_back((work.path() / sealed).string());
            opened_paths.push_back((work.path() / opened).string());
            expected_tree.insert(expected_tree.end(), {name, sealed, opened});
        }

        const CliRun sealed = run_cli(work.path(), encrypt, kPasswordLine);
        EXPECT_EQ(sealed.exit_code, 0);
        EXPECT_EQ(sealed.err, "");
        EXPECT_EQ(lines_of(sealed.out), sealed_paths);

        const CliRun opened = run_cli(work.path(), decrypt, kPasswordLine);
        EXPECT_EQ(opened.exit_code, 0);
        EXPECT_EQ(opened.err, "");
        EXPECT_EQ(lines_of(opened.out), opened_paths);

        for (const auto& [name, bytes] : c.files) {
            EXPECT_EQ(read_file(work.path() / c.decrypted_folder / name), bytes) << name;
        }
        // Nothing else: no temporary files, no plain file left beside its ".enc".
        EXPECT_EQ(listing(work.path()), tree_of(expected_tree));
    }
}

// The read-back opens each output again before it is named, which Windows allows only where the
// writer shares it: both directions verified, on every platform the suite drives.
TEST_F(CliTest, VerifiedRunsReadTheirOutputsBackAndSucceed) {
    make("notes.txt", binary_sample());
    const CliRun sealed = run({"encrypt", "--password-stdin", "--verify", "notes.txt"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    const CliRun opened =
        run({"decrypt", "--password-stdin", "--verify", "EncryptedFiles/notes.txt.enc"});
    ASSERT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_EQ(read_file(dir() / "DecryptedFiles" / "notes.txt"), binary_sample());
}

TEST_F(CliTest, ExistingFilesAreKeptAndTheNameTakenIsPrinted) {
    make("report.pdf", "new report");
    const CliRun sealed = run({"encrypt", "--password-stdin", "report.pdf", "report.pdf"});
    EXPECT_EQ(sealed.exit_code, 0) << sealed.err;
    EXPECT_EQ(lines_of(sealed.out),
              (std::vector<std::string>{at("EncryptedFiles/report.pdf.enc"),
                                        at("EncryptedFiles/report (2).pdf.enc")}));

    fs::create_directory(dir() / "DecryptedFiles");
    make("DecryptedFiles/report.pdf", "old report");
    const CliRun opened = run({"decrypt", "--password-stdin", "EncryptedFiles/report.pdf.enc"});
    EXPECT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_EQ(opened.out, at("DecryptedFiles/report (2).pdf") + "\n");
    EXPECT_EQ(read_file(dir() / "DecryptedFiles/report.pdf"), "old report");
    EXPECT_EQ(read_file(dir() / "DecryptedFiles/report (2).pdf"), "new report");
}

// Files of one name, worked on several at once, are named and printed in the list's order:
// the numbers of their names say where in the list each came from.
TEST_F(CliTest, FilesOfOneNameAreNamedAndPrintedInTheOrderGiven) {
    std::vector<std::string> sources;
    std::vector<std::string> sealed_lines;
    std::vector<std::string> opened_lines;
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        fs::create_directory(dir() / ("from" + n));
        sources.push_back("from" + n + "/notes.txt");
        make(sources.back(), "notes number " + n);
        const std::string numbered = i == 1 ? "notes" : "notes (" + n + ")";
        sealed_lines.push_back(at("EncryptedFiles/" + numbered + ".txt.enc"));
        opened_lines.push_back(at("DecryptedFiles/" + numbered + ".txt"));
    }
    std::vector<std::string> args = {"encrypt", "--password-stdin"};
    args.insert(args.end(), sources.begin(), sources.end());
    const CliRun sealed = run(args);
    EXPECT_EQ(sealed.exit_code, 0) << sealed.err;
    EXPECT_EQ(lines_of(sealed.out), sealed_lines);

    args = {"decrypt", "--password-stdin"};
    args.insert(args.end(), sealed_lines.begin(), sealed_lines.end());
    const CliRun opened = run(args);
    EXPECT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_EQ(lines_of(opened.out), opened_lines);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(read_file(opened_lines[i - 1]), "notes number " + std::to_string(i));
    }
}

// ---- runs that must not touch any file -------------------------------------------------

struct UntouchedCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    std::string out_has;  // empty: nothing at all on standard output
    std::string err_has;  // empty: nothing at all on standard error
};

void PrintTo(const UntouchedCase& c, std::ostream* out) { *out << c.name; }

class RefusedRun : public CliTest, public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(RefusedRun, ExitsWithItsStatusAndTouchesNothing) {
    const UntouchedCase& c = GetParam();
    make("plain.txt", "hello");
    make("sealed.enc", kSealedHello);
    const auto before = listing(dir());

    const CliRun result = run(c.args, c.input);
    EXPECT_EQ(result.exit_code, c.exit_code);
    if (c.out_has.empty()) {
        EXPECT_EQ(result.out, "");
    } else {
        EXPECT_NE(result.out.find(c.out_has), std::string::npos) << result.out;
    }
    if (c.err_has.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_NE(result.err.find(c.err_has), std::string::npos) << result.err;
    }
    EXPECT_EQ(listing(dir()), before);
}

const std::string kWeak = "Password must be 8 chars, with 1 uppercase and 1 special.\n";
const std::string kTooShort = "Please enter a password.\n";
const std::string kHint = "--help";
const std::string kNotUtf8 = "cloakwing-cli: the password is not valid UTF-8\n";
const std::string kHoldsNul = "cloakwing-cli: the password holds a NUL character\n";
// "Grün#Tee" in Latin-1: 8 bytes that the window could never send, since it sends UTF-8.
const std::string kLatin1Password = "Gr\xfcn#Tee\n";
// 8 characters with a capital and punctuation, one of them a NUL.
const std::string kNulPassword("Se\0ret#1\n", 9);

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cli, RefusedRun, ::testing::Values(
    UntouchedCase{"help", {"--help"}, "", 0, "Usage:", ""},
    UntouchedCase{"help_after_command", {"decrypt", "--help", "x.enc"}, "", 0, "Usage:", ""},
    UntouchedCase{"version", {"--version"}, "", 0, "cloakwing-cli " CLOAKWING_VERSION "\n", ""},
    UntouchedCase{"weak_password",
                  {"encrypt", "--password-stdin", "--output-dir", "new/folder", "plain.txt"},
                  "secret#1\n", 2, "", kWeak},
    UntouchedCase{"short_decryption_password", {"decrypt", "--password-stdin", "sealed.enc"},
                  "abc\n", 2, "", kTooShort},
    UntouchedCase{"latin1_password",
                  {"encrypt", "--password-stdin", "--output-dir", "new/folder", "plain.txt"},
                  kLatin1Password, 2, "", kNotUtf8},
    UntouchedCase{"latin1_decryption_password", {"decrypt", "--password-stdin", "sealed.enc"},
                  kLatin1Password, 2, "", kNotUtf8},
    UntouchedCase{"password_with_nul", {"encrypt", "--password-stdin", "plain.txt"},
                  kNulPassword, 2, "", kHoldsNul},
    UntouchedCase{"decryption_password_with_nul", {"decrypt", "--password-stdin", "sealed.enc"},
                  kNulPassword, 2, "", kHoldsNul},
    UntouchedCase{"no_password_on_stdin", {"decrypt", "--password-stdin", "sealed.enc"},
                  "", 2, "", kTooShort},
    UntouchedCase{"no_files", {"encrypt", "--password-stdin"}, kPasswordLine, 2, "", kHint},
    UntouchedCase{"unknown_option", {"decrypt", "--password-stdin", "--force", "sealed.enc"},
                  kPasswordLine, 2, "", "--force"},
    UntouchedCase{"missing_command", {}, kPasswordLine, 2, "", kHint},
    UntouchedCase{"unknown_command", {"seal", "plain.txt"}, kPasswordLine, 2, "", kHint},
    UntouchedCase{"output_dir_without_value",
                  {"encrypt", "--password-stdin", "plain.txt", "--output-dir"},
                  kPasswordLine, 2, "", kHint},
    // Two folders would leave it unclear where the files went.
    UntouchedCase{"output_dir_twice",
                  {"encrypt", "--password-stdin", "--output-dir", "a", "--output-dir", "b",
                   "plain.txt"},
                  kPasswordLine, 2, "", "--output-dir given twice"},
    UntouchedCase{"output_dir_twice_with_equals",
                  {"decrypt", "--password-stdin", "--output-dir=a", "sealed.enc",
                   "--output-dir=b"},
                  kPasswordLine, 2, "", "--output-dir given twice"},
    UntouchedCase{"no_terminal_to_ask", {"encrypt", "plain.txt"}, kPasswordLine, 2, "",
                  "--password-stdin"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---- decryption that fails ---------------------------------------------------------------

struct SpoiltCase {
    const char* name;
    std::string password_line;
    std::string (*damage)(std::string);
};

void PrintTo(const SpoiltCase& c, std::ostream* out) { *out << c.name; }

class SpoiltDecryption : public CliTest, public ::testing::WithParamInterface<SpoiltCase> {};

TEST_P(SpoiltDecryption, FailsAndLeavesNothingBehind) {
    make("hello.txt.enc", GetParam().damage(std::string(kSealedHello)));
    const auto before = listing(dir());

    const CliRun result =
        run({"decrypt", "--password-stdin", "hello.txt.enc"}, GetParam().password_line);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kInvalidTokenLine);
    // Neither the plain text beside the ".enc" file nor an empty DecryptedFiles folder.
    EXPECT_EQ(listing(dir()), before);
}

std::string unchanged(std::string bytes) { return bytes; }

std::string letter_changed(std::string bytes) {
    // Another letter of the Base64 alphabet, so that only the HMAC can notice.
    char& c = bytes[bytes.size() / 2];
    c = c == 'A' ? 'B' : 'A';
    return bytes;
}

std::string last_group_cut(std::string bytes) { return bytes.substr(0, bytes.size() - 4); }

std::string half_a_salt(std::string bytes) { return bytes.substr(0, 8); }

INSTANTIATE_TEST_SUITE_P(
    Cli, SpoiltDecryption,
    ::testing::Values(SpoiltCase{"wrong_password", "Secret#2\n", unchanged},
                      SpoiltCase{"letter_changed", kPasswordLine, letter_changed},
                      SpoiltCase{"cut_short", kPasswordLine, last_group_cut},
                      SpoiltCase{"shorter_than_a_salt", kPasswordLine, half_a_salt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- several files ---------------------------------------------------------------------

TEST_F(CliTest, AFailedFileDoesNotStopTheOthers) {
    make("first.txt", "one");
    make("last.txt", "two");
    fs::create_directory(dir() / "folder");
    const CliRun sealed =
        run({"encrypt", "--password-stdin", "first.txt", "missing.txt", "folder", "last.txt"});
    EXPECT_EQ(sealed.exit_code, 1);
    EXPECT_EQ(lines_of(sealed.out), (std::vector<std::string>{at("EncryptedFiles/first.txt.enc"),
                                                              at("EncryptedFiles/last.txt.enc")}));
    const auto sealed_errors = lines_of(sealed.err);
    ASSERT_EQ(sealed_errors.size(), 2u) << sealed.err;
    EXPECT_TRUE(sealed_errors[0].starts_with("Encryption error: ")) << sealed_errors[0];
    EXPECT_NE(sealed_errors[0].find("missing.txt"), std::string::npos) << sealed_errors[0];
    EXPECT_EQ(sealed_errors[1], "Encryption error: not a regular file: folder");

    make("garbage.enc", "this was never encrypted");
    make("LOUD.ENC", "the suffix is matched exactly");
    make("..enc", "would decrypt to the folder itself");
    fs::create_directory(dir() / "folder.enc");
    const CliRun opened = run({"decrypt", "--password-stdin", "EncryptedFiles/first.txt.enc",
                               "first.txt", "garbage.enc", "LOUD.ENC", "folder.enc", "gone.enc",
                               ".enc", "..enc", "EncryptedFiles/last.txt.enc"});
    EXPECT_EQ(opened.exit_code, 1);
    EXPECT_EQ(lines_of(opened.out), (std::vector<std::string>{at("DecryptedFiles/first.txt"),
                                                              at("DecryptedFiles/last.txt")}));
    EXPECT_EQ(lines_of(opened.err), (std::vector<std::string>{
                                        "Not an encrypted file: first.txt",
                                        "Decryption error: garbage.enc: wrong password or "
                                        "corrupted file",
                                        "Not an encrypted file: LOUD.ENC",
                                        "Not an encrypted file: folder.enc",
                                        "Not an encrypted file: gone.enc",
                                        "Not an encrypted file: .enc",
                                        "Not an encrypted file: ..enc",
                                    }));
    EXPECT_EQ(read_file(dir() / "DecryptedFiles/first.txt"), "one");
    EXPECT_EQ(read_file(dir() / "DecryptedFiles/last.txt"), "two");
}

// A socket opens as "no such device or address" and a loop of symbolic links reads as any
// other file that is not there: both are said for what they are, naming the file.
TEST_F(CliTest, ASocketOrALoopOfLinksIsSaidForWhatItIs) {
    const auto make_socket = [&](const std::string& name) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (dir() / name).string();
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::copy(path.begin(), path.end(), address.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    };
    make_socket("socket");
    make_socket("socket.enc");
    fs::create_symlink("loop", dir() / "loop");
    fs::create_symlink("loop.enc", dir() / "loop.enc");

    const CliRun sealed = run({"encrypt", "--password-stdin", "socket", "loop"});
    EXPECT_EQ(sealed.exit_code, 1);
    EXPECT_EQ(lines_of(sealed.err),
              (std::vector<std::string>{
                  "Encryption error: cannot open socket: it is a socket",
                  "Encryption error: cannot open loop: too many levels of symbolic links"}));
    const CliRun opened = run({"decrypt", "--password-stdin", "socket.enc", "loop.enc"});
    EXPECT_EQ(opened.exit_code, 1);
    EXPECT_EQ(lines_of(opened.err),
              (std::vector<std::string>{
                  "Not an encrypted file: socket.enc (it is a socket)",
                  "Not an encrypted file: loop.enc (too many levels of symbolic links)"}));
}

// ---- the password from a pipe ----------------------------------------------------------

TEST_F(CliTest, PasswordFromStdinIsTheFirstLineExactly) {
    make("hello.txt.enc", kSealedHello);
    const struct {
        const char* input;
        bool opens;
    } cases[] = {
        {"Secret#1\n", true},           {"Secret#1", true},     {"Secret#1\r\n", true},
        {"Secret#1\nSecret#2\n", true}, {"Secret#1 \n", false},  // nothing is trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
        const CliRun opened = run({"decrypt", "--password-stdin", "hello.txt.enc"}, c.input);
        EXPECT_EQ(opened.exit_code, c.opens ? 0 : 1) << opened.err;
        fs::remove_all(dir() / "DecryptedFiles");
    }

    // Encryption reads it the same way: with the "\r" the password would be 9 characters
    // and refused.
    make("plain.txt", "hello");
    const CliRun sealed = run({"encrypt", "--password-stdin", "plain.txt"}, "Secret#1\r\n");
    EXPECT_EQ(sealed.exit_code, 0) << sealed.err;
}

// A password that cannot be had from standard input is a usage error, as a refused one is:
// nothing was touched, and a script must not take it for a file that failed. Up to the limit
// a password is read whole, however long.
TEST_F(CliTest, APasswordOnStdinThatCannotBeReadOrIsTooLongIsAUsageError) {
    make("hello.txt.enc", kSealedHello);
    fs::create_directory(dir() / "folder");
    const auto before = listing(dir());
    const std::string longest(kLongestPassword, 'p');
    const std::string too_long = "longer than " + std::to_string(kLongestPassword) + " bytes";
    const struct {
        const char* why;
        std::string input;
        const char* stdin_path;
        int exit_code;
        std::string err_has;
    } cases[] = {
        {"standard input is a folder", "", "folder", 2, "cannot read the password"},
        {"one byte too long", longest + "p\n", nullptr, 2, too_long},
        {"one byte too long, with no line break", longest + "p", nullptr, 2, too_long},
        {"as long as a password may be", longest + "\n", nullptr, 1,
         "wrong password or corrupted file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RunSetup setup;
        setup.stdin_path = c.stdin_path;
        const CliRun opened =
            run_cli(dir(), {"decrypt", "--password-stdin", "hello.txt.enc"}, c.input, setup);
        EXPECT_EQ(opened.exit_code, c.exit_code) << opened.err;
        EXPECT_NE(opened.err.find(c.err_has), std::string::npos) << opened.err;
        EXPECT_EQ(opened.out, "");
        EXPECT_EQ(listing(dir()), before);
    }
}

// ---- names that look like options ------------------------------------------------------

// "--" ends the options: whatever follows is a file, even "--" itself; a lone "-" is a file
// anywhere. Options before "--" still count.
TEST_F(CliTest, DoubleDashEndsTheOptionsSoAnyNameAfterItIsAFile) {
    const std::vector<std::string> names = {"-", "-x", "--null", "--"};
    for (const std::string& name : names) make(name, "bytes of " + name);
    const CliRun sealed = run(
        {"encrypt", "--password-stdin", "--output-dir", "sealed", "-", "--", "-x", "--null", "--"});
    EXPECT_EQ(sealed.exit_code, 0) << sealed.err;
    std::string expected;
    for (const std::string& name : names) expected += at("sealed/" + name + ".enc") + "\n";
    EXPECT_EQ(sealed.out, expected);

    const CliRun opened = run({"decrypt", "--password-stdin", "--output-dir", "back", "--",
                               "sealed/-x.enc", "sealed/--.enc"});
    EXPECT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_EQ(read_file(dir() / "back/-x"), "bytes of -x");
    EXPECT_EQ(read_file(dir() / "back/--"), "bytes of --");
}

// ---- output folders --------------------------------------------------------------------

bool driving_windows_program() { return std::getenv("CLOAKWING_WINDOWS_CLI") != nullptr; }

// Wine keeps a Windows file's attributes in this extended attribute, as a hexadecimal number.
void hide_under_wine(const fs::path& path) {
    constexpr std::string_view kHidden = "0x2";  // FILE_ATTRIBUTE_HIDDEN
    ASSERT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", kHidden.data(), kHidden.size(), 0), 0);
}

// No shell expands them on Windows: the program does, as cmd's users expect of any tool.
TEST_F(CliTest, WildcardsAreExpandedOnWindowsSortedWithUnmatchedPatternsNamed) {
    if (!driving_windows_program()) GTEST_SKIP() << "a Unix shell expands them before";
    for (const char* name : {"c.txt.enc", "a.txt.enc", "B.txt.enc", "sub/d.txt.enc",
                             "hidden.txt.enc", "folder.enc/e.txt.enc", "notes.txt"}) {
        fs::create_directories((dir() / name).parent_path());
        make(name, kSealedHello);
    }
    hide_under_wine(dir() / "hidden.txt.enc");
    const auto in = [&](const char* folder, const std::vector<std::string>& names) {
        std::string lines;
        for (const std::string& name : names) lines += at(std::string(folder) + "/" + name) + "\n";
        return lines;
    };

    // Sorted without regard to case, as Explorer sorts; folders and hidden files left out.
    const CliRun all = run({"decrypt", "--password-stdin", "--output-dir", "all", "*.enc"});
    EXPECT_EQ(all.exit_code, 0) << all.err;
    EXPECT_EQ(all.out, in("all", {"a.txt", "B.txt", "c.txt"}));
    EXPECT_EQ(all.err, "");

    // ? for one character, a folder kept as typed, a name without wildcards as it is, and a
    // pattern that matches nothing named while the others go on.
    const CliRun mixed = run({"decrypt", "--password-stdin", "--output-dir", "mixed", "?.txt.enc",
                              "sub\\*.enc", "*.zip", "notes.txt"});
    EXPECT_EQ(mixed.exit_code, 1);
    EXPECT_EQ(mixed.out, in("mixed", {"a.txt", "B.txt", "c.txt", "d.txt"}));
    EXPECT_EQ(mixed.err,
              "cloakwing-cli: no file matches *.zip\n"
              "Not an encrypted file: notes.txt\n");

    // Nothing matched: no password is asked for and nothing is made.
    const auto before = listing(dir());
    const CliRun none = run({"decrypt", "--password-stdin", "--output-dir", "none", "*.gpg"}, "");
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.err, "cloakwing-cli: no file matches *.gpg\n");
    EXPECT_EQ(listing(dir()), before);
}

// The ways README gives to hand cmd's users the password, run through Wine's cmd: `set /p`
// with no input ends the text without a blank or a line break, a file ends it with "\r\n";
// `echo` puts the blank before the `|` into the password.
TEST_F(CliTest, CmdsWaysOfPipingThePasswordGiveItExactly) {
    if (!driving_windows_program()) GTEST_SKIP() << "cmd is Windows'";
    make("hello.txt.enc", kSealedHello);
    make("password.txt", std::string(kSealedHelloPassword) + "\r\n");
    std::string program = "Z:" + std::string(std::getenv("CLOAKWING_WINDOWS_CLI"));
    std::replace(program.begin(), program.end(), '/', '\\');
    // Unquoted: Wine would pass quotes on to cmd escaped, and the build's path has no blanks.
    const char* wine = std::getenv("WINE");
    const struct {
        std::string line;
        int exit_code;
    } kCases[] = {
        {"<nul set /p =Secret#1| " + program + " decrypt --password-stdin --output-dir a *.enc", 0},
        {program + " decrypt --password-stdin --output-dir b *.enc < password.txt", 0},
        {"type password.txt | " + program + " decrypt --password-stdin --output-dir c *.enc", 0},
        {"echo Secret#1 | " + program + " decrypt --password-stdin --output-dir d *.enc", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        const CliRun ran = run_program(
            dir(), {wine != nullptr ? wine : "/usr/lib/wine/wine64", "cmd", "/c", c.line});
        EXPECT_EQ(ran.exit_code, c.exit_code) << ran.err;
    }
    EXPECT_EQ(read_file(dir() / "a" / "hello.txt"), "hello\n");
}

// The shell expanded what it was asked to: a * that reaches the program is part of a name.
TEST_F(CliTest, OnLinuxAStarLeftByTheShellIsPartOfAName) {
    if (driving_windows_program()) GTEST_SKIP() << "Windows names cannot hold a *";
    make("*.enc", kSealedHello);
    make("a.txt.enc", kSealedHello);
    const CliRun star = run({"decrypt", "--password-stdin", "*.enc"});
    EXPECT_EQ(star.exit_code, 0) << star.err;
    EXPECT_EQ(star.out, at("DecryptedFiles/*") + "\n");
}

TEST_F(CliTest, AnOutputFolderThatCannotBeMadeStopsTheRun) {
    make("plain.txt", "hello");
    make("hello.txt.enc", kSealedHello);
    make("blocker", "a file where a folder should go");
    make("DecryptedFiles", "a file where the default folder should go");
    const std::string too_long(300, 'x');

    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"under a file",
         {"encrypt", "--password-stdin", "--output-dir", "blocker/sub", "plain.txt"}},
        {"is a file", {"encrypt", "--password-stdin", "--output-dir", "blocker", "plain.txt"}},
        {"decrypting",
         {"decrypt", "--password-stdin", "--output-dir", "blocker/sub", "hello.txt.enc"}},
        {"default folder", {"decrypt", "--password-stdin", "hello.txt.enc"}},
        // "made" is created before the name proves too long, and must go again.
        {"name too long",
         {"encrypt", "--password-stdin", "--output-dir", "made/" + too_long, "plain.txt"}},
        // The folder's name and the reason quoting it reach the terminal escaped.
        {"control characters in its name",
         {"encrypt", "--password-stdin", "--output-dir", "blocker/a\nb\x1b[31m\x7f", "plain.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = listing(dir());
        const CliRun result = run(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_TRUE(result.err.starts_with("Cannot create output folder ")) << result.err;
        EXPECT_EQ(result.err.find_first_of("\x1b\x7f"), std::string::npos) << result.err;
        EXPECT_EQ(listing(dir()), before);
    }
}

TEST_F(CliTest, AnOutputFolderThatIsALinkToNothingIsNamedAsSuch) {
    make("plain.txt", "hello");
    fs::create_symlink("gone", dir() / "link");
    const auto before = listing(dir());
    for (const std::string folder : {"link", "link/sub"}) {
        SCOPED_TRACE(folder);
        const CliRun result =
            run({"encrypt", "--password-stdin", "--output-dir", folder, "plain.txt"});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Cannot create output folder " + folder + ": " + at("link") +
                                  " is a symbolic link to a missing folder\n");
        EXPECT_EQ(listing(dir()), before);
    }
}

TEST_F(CliTest, AnOutputFolderOnAnotherFileSystemGetsTheDecryptedFile) {
    // The plaintext is written straight into the output folder, so no rename has to cross
    // file systems.
    const fs::path other_fs = "/dev/shm";
    struct stat here {
    }, there{};
    if (::stat(dir().c_str(), &here) != 0 || ::stat(other_fs.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "needs " << other_fs << " on a file system of its own";
    }
    ScratchFolder elsewhere(other_fs);
    fs::create_directory(dir() / "inbox");
    make("inbox/hello.txt.enc", kSealedHello);
    const fs::path target = elsewhere.path() / "new";

    const CliRun result = run(
        {"decrypt", "--password-stdin", "--output-dir", target.string(), "inbox/hello.txt.enc"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, (target / "hello.txt").string() + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(target / "hello.txt"), "hello\n");
    EXPECT_FALSE(fs::exists(dir() / "inbox/hello.txt"));
}

}  // namespace
}  // namespace cloakwing::cli::testing
