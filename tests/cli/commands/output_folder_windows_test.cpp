// Output folders Windows cannot make, each refused at once with what is wrong: a drive that is
// not there, and a device name anywhere in the path.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "cli/commands/output_folder.h"
#include "tests/support/scratch_folder.h"

namespace cloakwing::cli::testing {
namespace {

namespace fs = std::filesystem;

// A drive letter nothing is mounted on, as "Q:".
std::string missing_drive() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        if ((drives & (DWORD{1} << (letter - 'A'))) == 0) return std::string(1, letter) + ":";
    }
    return {};
}

TEST(OutputFolderOnWindows, AMissingDriveIsSaidAtOnce) {
    const std::string drive = missing_drive();
    if (drive.empty()) GTEST_SKIP() << "every drive letter is taken";
    auto prepared = OutputFolder::prepare(fs::path(drive + "\\out"), FinalLink::follow);
    ASSERT_FALSE(prepared.ok());
    EXPECT_EQ(prepared.failure().text, "there is no drive " + drive);
}

TEST(OutputFolderOnWindows, ADeviceNameInThePathIsNamed) {
    const testing_support::ScratchFolder work;
    const struct {
        const char* folder;
        const char* said;
    } kCases[] = {
        {"out\\CON", "CON is a reserved device name on Windows"},
        {"out\\nul.txt", "nul.txt is a reserved device name on Windows"},
        {"aux\\x", "aux is a reserved device name on Windows"},
        {"Com1\\x\\y", "Com1 is a reserved device name on Windows"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.folder);
        auto prepared = OutputFolder::prepare(work.path() / c.folder, FinalLink::follow);
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.failure().text, c.said);
    }
    EXPECT_TRUE(fs::is_empty(work.path()));  // nothing made on the way
}

}  // namespace
}  // namespace cloakwing::cli::testing
