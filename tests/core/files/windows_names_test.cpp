// Names Windows will not give a file are refused with a reason before any rename; the rules
// are plain text, so they are tested here on every platform.
#include "core/files/windows_names.h"

#include <gtest/gtest.h>

namespace cloakwing {
namespace {

TEST(WindowsNames, RefusesDevicesFinalDotsAndForbiddenCharacters) {
    const struct {
        const char* name;
        bool refused;
        const char* why;
    } kCases[] = {
        {"report.pdf", false, "an ordinary name"},
        {"résumé.txt", false, "letters outside ASCII"},
        {"CON", true, "the console"},
        {"nul.txt", true, "a device keeps its name with any extension"},
        {"Aux.tar.gz", true, "and in any case"},
        {"NUL .txt", true, "blanks before the extension do not help"},
        {"COM1", true, "a serial port"},
        {"lpt9.enc", true, "a printer port"},
        {"COM\u00b9", true, "superscript one counts as a port number"},
        {"COM0", false, "no port 0"},
        {"COM10", false, "nor port 10"},
        {"CONSOLE", false, "a longer word is no device"},
        {"NULL.txt", false, "nor is NULL"},
        {"xCON", false, "the device must start the name"},
        {"report.", true, "Windows drops the final dot"},
        {"report ", true, "and a final blank"},
        {"a:b", true, "a colon names a stream"},
        {"a?b", true, "wildcards"},
        {"a\\b", true, "the separator"},
        {"tab\there", true, "control characters"},
    };
    for (const auto& [name, refused, why] : kCases) {
        EXPECT_EQ(windows_name_problem(name).has_value(), refused) << why << ": " << name;
    }
}

}  // namespace
}  // namespace cloakwing
