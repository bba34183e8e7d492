// An existing file is never overwritten: a free numbered name is taken instead, and the
// path returned is always the one really written.
#include "core/files/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/file_operations.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// Checks how output names are chosen, first as plain text and then through real encryptions and
// decryptions. Two tables fix the rules of numbered_name and is_encrypted_file_name. The
// NeverOverwrite tests then put files where an output would go, run encrypt_file or decrypt_file,
// and compare the path returned, the contents and the folder listing, so that a wrong name, a
// changed neighbour or a leftover file shows. The destination table drives one encrypted file
// through folders that accept the result and one path that refuses it.
TEST(NumberedName, GoesBeforeTheLastExtensionNotCountingEnc) {
    // For "archive.tar.gz.enc" the ".enc" is set aside, the last extension of the rest is ".gz",
    // and the number goes before it: "archive.tar (2).gz.enc". A leading dot starts no extension,
    // so ".bashrc" gets its number at the end.
    const struct {
        const char* name;
        int number;
        const char* expected;
    } kCases[] = {
        {"report.pdf", 2, "report (2).pdf"},
        {"report.pdf.enc", 2, "report (2).pdf.enc"},
        {"archive.tar.gz", 3, "archive.tar (3).gz"},
        {"archive.tar.gz.enc", 2, "archive.tar (2).gz.enc"},
        {"README", 2, "README (2)"},
        {"README.enc", 2, "README (2).enc"},
        {".bashrc", 2, ".bashrc (2)"},
        {"photo.jpeg", 12, "photo (12).jpeg"},
        {"é.txt", 2, "é (2).txt"},
    };
    for (const auto& [name, number, expected] : kCases) {
        EXPECT_EQ(numbered_name(name, number), expected);
    }
}

TEST(EncryptedFileName, IsAPlainNameAFileCanHaveWithEncAdded) {
    // What remains without ".enc" must be a possible file name: ".enc" leaves nothing, "..enc"
    // leaves "." and "...enc" leaves "..", while "....enc" leaves "...", which a file can have.
    // The suffix is matched with its case, so "LOUD.ENC" does not count.
    const struct {
        const char* name;
        bool encrypted;
    } kCases[] = {
        {"report.pdf.enc", true}, {".bashrc.enc", true}, {"a.enc", true},
        {"LOUD.ENC", false},      {"report.pdf", false}, {".enc", false},
        {"..enc", false},         {"...enc", false},     {"....enc", true},
    };
    for (const auto& [name, encrypted] : kCases) {
        EXPECT_EQ(is_encrypted_file_name(name), encrypted) << name;
    }
}

class NeverOverwrite : public TempFolderTest {
  protected:
    fs::path encrypt(const fs::path& input, const fs::path& destination) {
        auto result = encrypt_file(input, kPassword, destination);
        // ADD_FAILURE records the failure without returning, since the ASSERT macros cannot be
        // used in a function that returns a value. The caller goes on with an empty path.
        if (!result.succeeded()) ADD_FAILURE() << result.reason;
        return result.succeeded() ? result.written : fs::path();
    }
};

TEST_F(NeverOverwrite, EncryptingTwiceNumbersTheSecondAndItDecryptsToTheNumberedName) {
    const fs::path input = folder_ / "report.pdf";
    write_file(input, bytes_of("first"));
    const fs::path vault = folder_ / "vault";
    fs::create_directory(vault);
    const fs::path first = encrypt(input, vault);
    // Kept from before the second run, to show that the run left the first file byte for byte as
    // it was.
    const Bytes first_bytes = bytes_of(read_file(first));
    write_file(input, bytes_of("second"));
    const fs::path second = encrypt(input, vault);

    EXPECT_EQ(first, vault / "report.pdf.enc");
    EXPECT_EQ(second, vault / "report (2).pdf.enc");
    EXPECT_EQ(bytes_of(read_file(first)), first_bytes);
    const Bytes second_bytes = bytes_of(read_file(second));
    // Only the leading 16 bytes are compared: the contents differ, so a difference further on
    // would prove nothing about the salt.
    EXPECT_FALSE(std::equal(first_bytes.begin(), first_bytes.begin() + 16, second_bytes.begin()))
        << "the salt must be drawn anew for each file";

    const FileOutcome decrypted = decrypt_file(second, kPassword, vault, WhenFolderRefuses::fail);
    ASSERT_EQ(decrypted.kind, FileOutcome::Kind::written) << decrypted.reason;
    // Dropping ".enc" from "report (2).pdf.enc" gives a name that is still free in the vault, so
    // no further number is added.
    EXPECT_EQ(decrypted.written, vault / "report (2).pdf");
    EXPECT_EQ(read_file(decrypted.written), "second");
    EXPECT_EQ(listing(vault),
              (std::set<std::string>{"report.pdf.enc", "report (2).pdf.enc", "report (2).pdf"}));
}

TEST_F(NeverOverwrite, DecryptingBesideATakenNameKeepsTheExistingFile) {
    const fs::path plain = folder_ / "report.pdf";
    write_file(plain, bytes_of("the original"));
    const fs::path encrypted = encrypt(plain, folder_);
    // The existing file now differs from what the .enc holds, so the contents tell which of the
    // two ended up under which name.
    write_file(plain, bytes_of("edited since"));

    testing::internal::CaptureStdout();
    const auto decrypted = decrypt_file(encrypted, kPassword, folder_);  // nothing printed
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(decrypted.succeeded());
    EXPECT_EQ(decrypted.written, folder_ / "report (2).pdf");
    EXPECT_EQ(read_file(decrypted.written), "the original");
    EXPECT_EQ(read_file(plain), "edited since");
}

struct Destination {
    const char* name;
    // Makes the destination inside `case_folder`, beside "vault" that holds the .enc.
    std::function<fs::path(const fs::path& case_folder)> prepare;
    const char* expected;  // relative to the case folder
    // True where the destination cannot take the file: the strict call must then fail, and the one
    // with the fallback must write beside the .enc.
    bool move_fails;
};

// `expected` is where the call with the fallback ends up, so the last case names the vault
// although prepare returns "out".
const Destination kDestinations[] = {
    {"an empty folder",
     [](const fs::path& f) {
         fs::create_directory(f / "out");
         return f / "out";
     },
     "out/report.pdf", false},
    {"a folder where the name is taken",
     [](const fs::path& f) {
         fs::create_directory(f / "out");
         write_file(f / "out" / "report.pdf", bytes_of("someone else's"));
         return f / "out";
     },
     "out/report (2).pdf", false},
    {"the folder of the .enc", [](const fs::path& f) { return f / "vault"; }, "vault/report.pdf",
     false},
    {"a regular file",
     [](const fs::path& f) {
         write_file(f / "out", bytes_of("not a folder"));
         return f / "out";
     },
     "vault/report.pdf", true},
};

TEST_F(NeverOverwrite, DecryptingIntoAFolderMovesWithoutOverwritingOrStaysBesideTheEnc) {
    write_file(folder_ / "report.pdf", bytes_of("contents"));
    const fs::path encrypted = encrypt(folder_ / "report.pdf", folder_);

    for (const auto& [name, prepare, expected, move_fails] : kDestinations) {
        SCOPED_TRACE(name);
        // Each case works in a folder of its own, so names taken by one case do not number the
        // results of another.
        const fs::path case_folder = folder_ / name;
        fs::create_directories(case_folder / "vault");
        fs::copy_file(encrypted, case_folder / "vault" / "report.pdf.enc");
        const fs::path destination = prepare(case_folder);

        const fs::path input = case_folder / "vault" / "report.pdf.enc";
        // Without the fallback (the command line was told where results go) a refusing
        // folder fails the file and nothing is written anywhere.
        const FileOutcome strict =
            decrypt_file(input, kPassword, destination, WhenFolderRefuses::fail);
        if (move_fails) {
            EXPECT_EQ(strict.kind, FileOutcome::Kind::failed);
            // A refused destination must leave no output and no temporary beside the input either.
            EXPECT_EQ(listing(case_folder / "vault"), (std::set<std::string>{"report.pdf.enc"}));
        } else {
            ASSERT_EQ(strict.kind, FileOutcome::Kind::written) << strict.reason;
            // Frees the name for the second call. Otherwise the empty folder would yield "report
            // (2).pdf" there, and the folder with the taken name "report (3).pdf".
            fs::remove(strict.written);
        }

        const FileOutcome result =
            decrypt_file(input, kPassword, destination, WhenFolderRefuses::write_beside_input);
        EXPECT_EQ(result.written, case_folder / expected);
        EXPECT_EQ(read_file(result.written), "contents");
        if (move_fails) {
            ASSERT_EQ(result.kind, FileOutcome::Kind::written_beside);
            // POSIX says a path through a file is "Not a directory"; Windows finds no path.
            const std::string_view through_a_file = fs::path::preferred_separator == '\\'
                                                        ? "No such file or directory"
                                                        : "Not a directory";
            EXPECT_NE(result.reason.find(through_a_file), std::string::npos) << result.reason;
            EXPECT_EQ(read_file(destination), "not a folder");
        } else {
            ASSERT_EQ(result.kind, FileOutcome::Kind::written) << result.reason;
            // When the destination is the vault itself the result belongs in its listing, so only
            // results written elsewhere must leave the vault with the .enc alone.
            if (result.written.parent_path() != case_folder / "vault") {
                EXPECT_EQ(listing(case_folder / "vault"),
                          (std::set<std::string>{"report.pdf.enc"}));
            }
        }
        // Takes effect in the case with the taken name: the result is "report (2).pdf" and the
        // file already there must be unchanged. For the regular file, fs::exists is false, as no
        // path leads through a file.
        if (result.written != destination / "report.pdf" &&
            fs::exists(destination / "report.pdf")) {
            EXPECT_EQ(read_file(destination / "report.pdf"), "someone else's");
        }
    }
}

TEST_F(NeverOverwrite, DecryptingIntoAFolderIsNotRenamedByAStrayFileBesideTheEnc) {
    write_file(folder_ / "report.pdf", bytes_of("contents"));
    const fs::path vault = folder_ / "vault";
    fs::create_directory(vault);
    const fs::path encrypted = encrypt(folder_ / "report.pdf", vault);
    // Takes the output's name in the .enc's folder only. If names were judged there instead of in
    // the destination, the result would come out as "report (2).pdf".
    write_file(vault / "report.pdf", bytes_of("stray"));
    fs::create_directory(folder_ / "out");

    const FileOutcome result =
        decrypt_file(encrypted, kPassword, folder_ / "out", WhenFolderRefuses::fail);
    ASSERT_EQ(result.kind, FileOutcome::Kind::written) << result.reason;
    EXPECT_EQ(result.written, folder_ / "out" / "report.pdf");
    EXPECT_EQ(read_file(result.written), "contents");
    EXPECT_EQ(listing(vault), (std::set<std::string>{"report.pdf.enc", "report.pdf"}));
    EXPECT_EQ(read_file(vault / "report.pdf"), "stray");
}

}  // namespace
}  // namespace cloakwing::test
