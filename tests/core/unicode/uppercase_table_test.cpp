#include "core/unicode/uppercase_table.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace cloakwing {
namespace {

// The Windows build knows capitals only from the table; it must agree with ICU everywhere.
TEST(UppercaseTable, AgreesWithIcuOnEveryCodePoint) {
    int disagreements = 0;
    for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
        const bool icu = u_hasBinaryProperty(c, UCHAR_UPPERCASE);
        if (in_uppercase_table(c) != icu && ++disagreements <= 10) {
            ADD_FAILURE() << "U+" << std::hex << c << ": ICU says " << icu;
        }
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(UppercaseTable, OutsideUnicodeIsNoCapital) {
    EXPECT_FALSE(in_uppercase_table(-1));
    EXPECT_FALSE(in_uppercase_table(UCHAR_MAX_VALUE + 1));
}

}  // namespace
}  // namespace cloakwing
