// Hiding a file where the file managers read the folder's ".hidden" list: the name is added
// once, as one whole line, and nothing already listed is touched.

#include "core/files/hide_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scoped_umask.h"
#include "tests/support/scratch_folder.h"

namespace cloakwing {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedUmask;
using testing_support::ScratchFolder;

// Checks hide_file by the bytes it leaves in the ".hidden" list beside the file. Each test has its
// own scratch folder, creates files through the fixture, prepares the list or leaves it out, calls
// hide_file, and then reads back the list, its mode or the failure text. The last test asks the
// gio tool whether it takes the file as hidden.
std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode keeps line breaks as given, which the CR LF case relies on. Existing text is
// replaced, and the stream closes at the end of the statement, so the file is complete before
// hide_file reads it.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class HideFile : public ::testing::Test {
  protected:
    // The file has to exist, because hide_file refuses a missing one.
    fs::path file(const std::string& name) {
        const fs::path path = scratch_.path() / name;
        write_text(path, "content");
        return path;
    }
    fs::path list() const { return scratch_.path() / ".hidden"; }

  private:
    ScratchFolder scratch_;
};

TEST_F(HideFile, MakesTheListReadableByAllWhateverTheMask) {
    // Under this mask a list merely created with mode 0644 would come out as 0600, and other
    // users' file managers could not read it.
    const ScopedUmask mask(077);
    ASSERT_TRUE(hide_file(file("report.pdf")));
    EXPECT_EQ(text_of(list()), "report.pdf\n");
    EXPECT_EQ(fs::status(list()).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(text_of(list().parent_path() / "report.pdf"), "content");  // the file stays
}

TEST_F(HideFile, AddsTheNameOnceAndKeepsWhatWasListed) {
    struct Case {
        const char* why;
        std::string before;
        std::string after;
    };
    // Names are compared as whole lines, with a CR at the end left out. Appending to "a.txt"
    // without first ending its line would give the single name "a.txtreport.pdf".
    const Case cases[] = {
        {"lines kept, the name after them", "a.txt\nb.txt\n", "a.txt\nb.txt\nreport.pdf\n"},
        {"a last line without its line break gets one", "a.txt", "a.txt\nreport.pdf\n"},
        {"listed already: nothing written", "a.txt\nreport.pdf\nb.txt\n",
         "a.txt\nreport.pdf\nb.txt\n"},
        {"listed on a line with CR LF", "report.pdf\r\n", "report.pdf\r\n"},
        {"a longer name that starts alike is another name", "report.pdf.bak\n",
         "report.pdf.bak\nreport.pdf\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path hidden = file("report.pdf");
        write_text(list(), c.before);
        ASSERT_TRUE(hide_file(hidden));
        ASSERT_TRUE(hide_file(hidden));  // a second Hide lists nothing twice
        EXPECT_EQ(text_of(list()), c.after);
    }
}

TEST_F(HideFile, KeepsTheModeOfAListThatWasThere) {
    write_text(list(), "a.txt\n");
    // Mode 0600 differs from the 0644 a new list gets, so a list replaced without carrying its
    // mode over would show.
    fs::permissions(list(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(hide_file(file("b.txt")));
    EXPECT_EQ(fs::status(list()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(HideFile, RefusesWhatCannotBeListedAndWritesNothing) {
    const fs::path missing = list().parent_path() / "gone.txt";
    const auto result = hide_file(missing);
    ASSERT_FALSE(result);
    EXPECT_NE(result.failure().text.find("No such file"), std::string::npos);
    // A name with a line break would list two names, neither of them this file's.
    const auto broken = hide_file(file("two\nlines.txt"));
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.failure().text.find("line break"), std::string::npos);
    // Checked after both refusals: neither may leave even an empty list.
    EXPECT_FALSE(fs::exists(list()));
}

TEST_F(HideFile, NeverWritesThroughWhatStandsInTheListsPlace) {
    // Where a link or a folder is called ".hidden", the name goes nowhere else.
    const fs::path elsewhere = list().parent_path() / "elsewhere.txt";
    write_text(elsewhere, "kept\n");
    fs::create_symlink(elsewhere, list());
    EXPECT_FALSE(hide_file(file("a.txt")));
    EXPECT_EQ(text_of(elsewhere), "kept\n");
    // Removes the link itself, not the file it points to, which makes room for the folder.
    fs::remove(list());
    fs::create_directory(list());
    EXPECT_FALSE(hide_file(file("a.txt")));
}

TEST_F(HideFile, NameStartingWithADotIsHiddenAlready) {
    ASSERT_TRUE(hide_file(file(".profile")));
    // The leading dot already hides the file, so the call succeeds without making a list.
    EXPECT_FALSE(fs::exists(list()));
}

// What a file manager built on GLib sees, where its command-line tool is installed.
TEST_F(HideFile, GlibFileManagersSeeTheFileHidden) {
    if (std::system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gio";
    const fs::path hidden = file("report.pdf");
    // The shell returns the status of grep, the last command of the pipe: 0 only if the attribute
    // is reported as TRUE. The single quotes hold as long as the scratch path contains none.
    const std::string ask = "gio info -a standard::is-hidden '" + hidden.string() +
                            "' 2>/dev/null | grep -q 'standard::is-hidden: TRUE'";
    // Asked before hiding too, so that the 0 below can only come from the new list entry.
    EXPECT_NE(std::system(ask.c_str()), 0);
    ASSERT_TRUE(hide_file(hidden));
    EXPECT_EQ(std::system(ask.c_str()), 0);
}

}  // namespace
}  // namespace cloakwing
