// Names near the file system's limit: refused before any work when they cannot be made, and
// a numbered free name that would pass the limit is shortened instead of failing.
#include "core/files/name_length.h"

#include <gtest/gtest.h>

#include <string>

#include "core/files/file_names.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// Checks names around a limit of 255 bytes. The first test passes the limit to numbered_name and
// expects the stem to shrink until number and extensions fit; the second asks the real folder for
// its limit and expects check_output_name to accept a name of that length and refuse one a byte
// longer.
constexpr std::size_t kLongest = 255;  // ext4, tmpfs, NTFS alike

// `times` counts copies, not bytes: 125 copies of the two-byte letter make 250 bytes.
std::string repeated(std::string_view text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i) result += text;
    return result;
}

TEST(NumberedName, ShortensTheStemAtACharacterToFitTheLimit) {
    const std::string eacute = "\xC3\xA9";  // two bytes
    // In the first case 251 + 4 bytes are already 255, so the 4 bytes of " (2)" cost the stem 4,
    // leaving 247. In the third, 250 + 4 + 4 is 258; cutting 3 bytes would split a letter, so 4 go
    // and 123 letters remain, 254 bytes in all.
    const struct {
        std::string name;
        int number;
        std::string expected;
        const char* why;
    } kCases[] = {
        {repeated("a", 251) + ".enc", 2, repeated("a", 247) + " (2).enc", ".enc kept"},
        {repeated("a", 247) + ".pdf.enc", 12, repeated("a", 242) + " (12).pdf.enc",
         "extension and a longer number kept"},
        {repeated(eacute, 125) + ".txt", 2, repeated(eacute, 123) + " (2).txt",
         "a cut inside a character moves before it"},
        {repeated("a", 240) + ".txt", 2, repeated("a", 240) + " (2).txt", "fits: unchanged"},
        {"a." + repeated("x", 252), 2, "a (2)." + repeated("x", 252),
         "nothing of the stem would be left: left long, to fail with a clear message"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string numbered = numbered_name(c.name, c.number, kLongest);
        EXPECT_EQ(numbered, c.expected);
    }
}

using OutputName = TempFolderTest;

TEST_F(OutputName, LongerThanTheFolderTakesIsRefusedWithTheFolderAndTheName) {
    ASSERT_EQ(longest_name_in(folder_), kLongest);
    EXPECT_TRUE(check_output_name(folder_, repeated("a", kLongest)).ok());

    // 252 + 4 = 256 bytes, one more than the folder takes.
    const std::string too_long = repeated("a", kLongest - 3) + ".enc";
    const Status refused = check_output_name(folder_, too_long);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().kind, Failure::Kind::io);
    EXPECT_EQ(refused.failure().text,
              "file name too long for " + folder_.string() + ": " + too_long);
}

}  // namespace
}  // namespace cloakwing::test
