#include "core/password_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace cloakwing {
namespace {

struct PasswordCase {
    const char* password;
    bool accepted;
    const char* why;
};

const PasswordCase kStrength[] = {
    {"Abcdefg!", true, "8 ASCII characters, capital and punctuation"},
    {"Abcdef!", false, "7 characters"},
    {"Abcdefgh!", false, "9 characters"},
    {"Abcde!é", false, "8 bytes but 7 code points"},
    {"Ébcdefg!", true, "8 code points in 9 bytes"},
    {"ÉÉÉÉÉÉÉ!", true, "8 code points in 15 bytes"},
    {"Abcdef!😀", true, "a 4-byte character is one code point"},
    {"abcdefg!", false, "no capital"},
    {"ébcdefg!", false, "non-ASCII lowercase is no capital"},
    {"1234567!", false, "digits are no capital"},
    {"Жbcdefg!", true, "Cyrillic capital"},
    {"Ⅻbcdefg!", true, "capital Roman numeral U+216B has the Uppercase property"},
    {"Ⓐbcdefg!", true, "circled capital U+24B6 has the Uppercase property"},
    {"ǅbcdefg!", false, "titlecase U+01C5 is not Uppercase"},
    {"Abcdefgh", false, "no punctuation"},
    {"Abcdefg ", false, "a blank is not punctuation"},
    {"Abcdefg€", false, "the euro sign is not ASCII punctuation"},
    {"Abcdefg¡", false, "inverted exclamation mark is not ASCII"},
    {"Abcdefg\x7f", false, "DEL is not punctuation"},
};

TEST(PasswordRules, StrongPasswordTable) {
    for (const auto& [password, accepted, why] : kStrength) {
        EXPECT_EQ(is_password_strong(password), accepted) << why << ": \"" << password << '"';
    }
}

// Exactly the 32 ASCII punctuation characters (33-47, 58-64, 91-96, 123-126) satisfy the rule.
TEST(PasswordRules, OnlyAsciiPunctuationCountsAsPunctuation) {
    const std::string punctuation = R"(!"#$%&'()*+,-./:;<=>?@[\]^_`{|}~)";
    for (int c = 0; c < 128; ++c) {
        const std::string password = std::string("Abcdefg") + static_cast<char>(c);
        EXPECT_EQ(is_password_strong(password),
                  punctuation.find(static_cast<char>(c)) != std::string::npos)
            << "character " << c;
    }
}

const PasswordCase kDecryptionMinimum[] = {
    {"abcd", true, "4 characters"},
    {"abc", false, "3 characters"},
    {"", false, "empty"},
    {" ", false, "a lone blank"},
    {"    ", true, "blanks are not trimmed"},
    {"ééé", false, "6 bytes but 3 code points"},
    {"éééé", true, "4 code points"},
    {"😀😀😀", false, "12 bytes but 3 code points"},
    {"ab😀d", true, "4 code points"},
};

TEST(PasswordRules, DecryptionMinimumTable) {
    for (const auto& [password, accepted, why] : kDecryptionMinimum) {
        EXPECT_EQ(meets_decryption_minimum(password), accepted) << why << ": \"" << password << '"';
    }
}

}  // namespace
}  // namespace cloakwing
