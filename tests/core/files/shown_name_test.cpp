// How names are shown: nothing in a name can break a line, reach a terminal as a command or
// make the name read as another one.

#include "core/files/shown_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace cloakwing {
namespace {

// Checks printable with one name per case, comparing the whole text shown. Ordinary and non-ASCII
// letters must come through unchanged, while control characters, invisible or direction-changing
// characters and bytes that are not UTF-8 must turn into visible escapes. The constant picks the
// expectation for a backslash: where it separates folders it stays, elsewhere it is doubled so
// that a name cannot imitate an escape.
constexpr bool kBackslashIsSeparator = std::filesystem::path::preferred_separator == '\\';

struct ShownCase {
    const char* why;
    std::string name;
    std::string shown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShownCase. It prints the label and not the name, whose raw control bytes would otherwise be part
// of the output.
void PrintTo(const ShownCase& shown_case, std::ostream* out) { *out << shown_case.why; }

class ShownName : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownName, IsEscapedWhereItCouldMislead) {
    EXPECT_EQ(printable(GetParam().name), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownName,
    ::testing::Values(ShownCase{"an ordinary name stays as it is", "report 2024 (final).pdf",
                                "report 2024 (final).pdf"},
                      ShownCase{"letters outside ASCII stay",
                                "caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac.txt",
                                "caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac.txt"},
                      ShownCase{"a line break is no new line", "new\nline.txt", "new\\nline.txt"},
                      ShownCase{"a terminal title sequence is shown, not run",
                                "x\x1b]0;owned\x07.txt", "x\\x1b]0;owned\\x07.txt"},
                      ShownCase{"right-to-left override cannot turn exe into pdf",
                                "invoice_\xe2\x80\xae"
                                "fdp.exe",
                                "invoice_\\u202Efdp.exe"},
                      ShownCase{"left-to-right embedding and pop",
                                "a\xe2\x80\xaa"
                                "b\xe2\x80\xac",
                                "a\\u202Ab\\u202C"},
                      ShownCase{"isolates",
                                "a\xe2\x81\xa6"
                                "b\xe2\x81\xa9",
                                "a\\u2066b\\u2069"},
                      ShownCase{"a zero-width space makes no second look-alike name",
                                "pay\xe2\x80\x8bpal.txt", "pay\\u200Bpal.txt"},
                      ShownCase{"right-to-left mark", "a\xe2\x80\x8f.txt", "a\\u200F.txt"},
                      ShownCase{"line separator breaks no line",
                                "a\xe2\x80\xa8"
                                "b",
                                "a\\u2028b"},
                      ShownCase{"zero-width no-break space",
                                "\xef\xbb\xbf"
                                "a",
                                "\\uFEFFa"},
                      ShownCase{"a C1 control as its bytes",
                                "a\xc2\x9b"
                                "b",
                                "a\\xc2\\x9bb"},
                      ShownCase{"a byte that is no UTF-8", "caf\xe9.txt", "caf\\xe9.txt"},
                      ShownCase{"a backslash that could start an escape", "a\\u202E.txt",
                                kBackslashIsSeparator ? "a\\u202E.txt" : "a\\\\u202E.txt"}),
    [](const ::testing::TestParamInfo<ShownCase>& info) {
        // Test names may hold only letters, digits and underscores, so the index is used and not
        // the label with its spaces.
        return "case" + std::to_string(info.index);
    });

}  // namespace
}  // namespace cloakwing
