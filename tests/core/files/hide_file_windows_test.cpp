// Hiding on Windows adds the hidden attribute to those the file has: a read-only file stays
// read-only, as its owner set it, and the archive mark backup programs go by stays too.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/files/hide_file.h"
#include "tests/support/test_files.h"

namespace cloakwing {
namespace {

namespace fs = std::filesystem;

TEST(HideFileOnWindows, AddsHiddenAndKeepsReadOnlyAndArchive) {
    const testing_support::ScratchFolder scratch;
    const struct {
        const char* why;
        DWORD set;
    } kCases[] = {
        {"read-only, set by its owner", FILE_ATTRIBUTE_READONLY},
        {"archive, as a file just written has", FILE_ATTRIBUTE_ARCHIVE},
        {"both", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {"none: NORMAL, which is only valid alone", FILE_ATTRIBUTE_NORMAL},
        {"hidden already", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const fs::path file = scratch.path() / c.why;
        testing_support::write_file(file, "content");
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), c.set));
        // As the system keeps them: Wine shows every file as archived.
        const DWORD before = GetFileAttributesW(file.c_str()) & ~FILE_ATTRIBUTE_NORMAL;
        ASSERT_TRUE(hide_file(file).ok());
        EXPECT_EQ(GetFileAttributesW(file.c_str()), before | FILE_ATTRIBUTE_HIDDEN);
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go
    }
}

}  // namespace
}  // namespace cloakwing
