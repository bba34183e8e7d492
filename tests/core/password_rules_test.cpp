/*
 * Checks the password rules through tables of passwords and expected answers. One rule, for strong
 * passwords, wants exactly eight code points with a capital and ASCII punctuation; the other, for
 * decryption, wants only four code points or more. A third function sorts text into usable, not
 * UTF-8 or holding a NUL, and the last test shows that both rules refuse whatever it does not call
 * usable. Lengths are counted in code points throughout, so many rows have a byte count that would
 * give another answer.
 */
#include "core/password_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace cloakwing {
namespace {

// One row for either table; the password is a C string, so a text with a NUL inside cannot be
// listed here.
struct PasswordCase {
    const char* password;
    bool accepted;
    const char* why;
};

// Most refused rows break a single condition, so that a failure points at it. "Abcde!é" is the
// trap for byte counting: six ASCII bytes and a two-byte character make 8 bytes but 7 code points.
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
    // The raw string holds the quote and the backslash unescaped, so each character stands for
    // itself.
    const std::string punctuation = R"(!"#$%&'()*+,-./:;<=>?@[\]^_`{|}~)";
    // Seven characters with a capital are fixed and the eighth varies, so it alone decides the
    // answer. Code 0 is included: appending a char to a std::string keeps the NUL as an eighth
    // character.
    for (int c = 0; c < 128; ++c) {
        const std::string password = std::string("Abcdefg") + static_cast<char>(c);
        EXPECT_EQ(is_password_strong(password),
                  punctuation.find(static_cast<char>(c)) != std::string::npos)
            << "character " << c;
    }
}

// No capital or punctuation is asked for here, and there is no upper limit in this table; only the
// count of code points matters.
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

// Both rules take only what the window could have typed: UTF-8 without a NUL.
TEST(PasswordRules, OnlyUtf8WithoutNulIsUsableText) {
    // These rows use std::string because a C string would end at the first NUL. The two NUL rows
    // give the length 8 explicitly for the same reason.
    const struct {
        std::string password;
        PasswordText verdict;
        const char* why;
    } kTexts[] = {
        {"Grün#Tee", PasswordText::usable, "UTF-8"},
        {"Gr\xfcn#Tee", PasswordText::not_utf8, "Latin-1 \u00fc"},
        {"Abcdefg\xc3", PasswordText::not_utf8, "a sequence cut short"},
        {"Abcdef!\xc0\xaf", PasswordText::not_utf8, "an overlong '/'"},
        {"Abcdef!\xed\xa0\x80", PasswordText::not_utf8, "a surrogate"},
        {"Abcdef!\xf4\x90\x80\x80", PasswordText::not_utf8, "beyond U+10FFFF"},
        {std::string("Se\0ret#1", 8), PasswordText::holds_nul, "a NUL inside"},
        {std::string("Secret#\0", 8), PasswordText::holds_nul, "a NUL at the end"},
    };
    for (const auto& [password, verdict, why] : kTexts) {
        SCOPED_TRACE(why);
        EXPECT_EQ(check_password_text(password), verdict);
        // The one usable text meets both rules, so the verdict on the text can stand in for the
        // expected answer of each.
        const bool usable = verdict == PasswordText::usable;
        EXPECT_EQ(is_password_strong(password), usable);
        EXPECT_EQ(meets_decryption_minimum(password), usable);
    }
}

}  // namespace
}  // namespace cloakwing
