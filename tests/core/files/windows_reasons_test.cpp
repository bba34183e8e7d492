// What Windows' refusals are said as: a file another program holds open is "in use by another
// program" wherever it is met, and a device name in a path is named as one, never opened.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/files/file_io.h"
#include "core/files/hide_file.h"
#include "core/files/system_reason.h"
#include "tests/support/test_files.h"

namespace cloakwing {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using testing_support::write_file;

// `path` open as another program keeps a file it works on: shared with no one.
class HeldByAnotherProgram {
  public:
    explicit HeldByAnotherProgram(const fs::path& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr)) {}
    ~HeldByAnotherProgram() {
        if (held()) CloseHandle(handle_);
    }
    HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
    HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

TEST(WindowsReasons, AFileAnotherProgramHoldsIsInUseWhereverItIsMet) {
    const ScratchFolder scratch;
    const fs::path file = scratch.path() / "report.docx";
    write_file(file, "draft");
    const HeldByAnotherProgram other(file);
    ASSERT_TRUE(other.held());

    auto opened = InputFile::open(file);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.failure().text.find("report.docx: in use by another program"),
              std::string::npos)
        << opened.failure().text;
    EXPECT_FALSE(opened.failure().not_a_file);
    // The window's Delete removes through the standard library, which hands on Windows' code.
    std::error_code removed;
    EXPECT_FALSE(fs::remove(file, removed));
    EXPECT_EQ(system_reason(removed), kInUseText) << removed.message();
    // Hide changes only attributes, which Windows lets through whoever holds the file.
    EXPECT_TRUE(hide_file(file).ok());
    EXPECT_EQ(system_reason({ERROR_SHARING_VIOLATION, std::system_category()}), kInUseText);
    EXPECT_EQ(system_reason({ERROR_LOCK_VIOLATION, std::system_category()}), kInUseText);
    EXPECT_EQ(system_reason(std::make_error_code(std::errc::permission_denied)),
              std::make_error_code(std::errc::permission_denied).message());
}

TEST(WindowsReasons, ADeviceNameInAnInputsPathIsNamedNotOpened) {
    const ScratchFolder scratch;
    fs::create_directory(scratch.path() / "in");
    const struct {
        const char* input;
        const char* said;
    } kCases[] = {
        {"in\\CON", "CON is a reserved device name on Windows"},
        {"in\\nul.txt", "nul.txt is a reserved device name on Windows"},
        {"aux\\x", "aux is a reserved device name on Windows"},
        {"in\\LPT1.enc", "LPT1.enc is a reserved device name on Windows"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.input);
        auto opened = InputFile::open(scratch.path() / c.input);
        ASSERT_FALSE(opened.ok());
        EXPECT_TRUE(opened.failure().not_a_file);
        EXPECT_EQ(opened.failure().what_is_there, c.said);
        EXPECT_NE(opened.failure().text.find(c.said), std::string::npos) << opened.failure().text;
    }
    // Names that only start like one are files like any other.
    write_file(scratch.path() / "in" / "console.txt", "text");
    write_file(scratch.path() / "in" / "com10", "text");
    EXPECT_TRUE(InputFile::open(scratch.path() / "in" / "console.txt").ok());
    EXPECT_TRUE(InputFile::open(scratch.path() / "in" / "com10").ok());
}

}  // namespace
}  // namespace cloakwing
