#include "core/keys/key_derivation.h"

#include <gtest/gtest.h>

#include <set>

#include "core/base64url/base64url.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// Every file ever written used this count; a change would lock peers out of them. Written
// out here so that the vectors check the constant instead of being chosen by it.
constexpr int kIterationsOfEveryFile = 100000;
constexpr std::size_t kKeyBytesOfEveryFile = 32;

// pbkdf2-sha256.json: RFC 7914 section 11, and vectors at our own parameters computed with
// OpenSSL's PKCS5_PBKDF2_HMAC.
bool at_our_parameters(const nlohmann::json& vector) {
    return vector["iterations"] == kIterationsOfEveryFile &&
           vector["dklen"] == kKeyBytesOfEveryFile;
}

// The vectors at our own parameters go through derive_key below, which wraps this.
TEST(KeyDerivation, Pbkdf2MatchesTheVectors) {
    for (const auto& vector : load_vectors("pbkdf2-sha256.json")) {
        if (at_our_parameters(vector)) continue;
        const std::string password = vector["password"];
        SCOPED_TRACE(vector["source"].get<std::string>() + ": \"" + password + "\"");
        const auto key =
            pbkdf2_hmac_sha256(bytes_of(password), from_hex(vector["salt_hex"].get<std::string>()),
                               vector["iterations"], vector["dklen"]);
        ASSERT_TRUE(key.ok());
        EXPECT_EQ(Bytes(key.value().begin(), key.value().end()),
                  from_hex(vector["dk_hex"].get<std::string>()));
    }
}

TEST(KeyDerivation, DeriveKeyIsBase64urlOfPbkdf2AtOurParameters) {
    EXPECT_EQ(kKeyDerivationIterations, kIterationsOfEveryFile);
    EXPECT_EQ(kDerivedKeyLength, kKeyBytesOfEveryFile);
    int checked = 0;
    for (const auto& vector : load_vectors("pbkdf2-sha256.json")) {
        if (!at_our_parameters(vector)) continue;
        ++checked;
        const std::string password = vector["password"];
        SCOPED_TRACE(password);
        const auto key = derive_key(password, from_hex(vector["salt_hex"].get<std::string>()));
        ASSERT_TRUE(key.ok());
        EXPECT_EQ(as_text(key.value()),
                  base64url::encode(from_hex(vector["dk_hex"].get<std::string>())));
        EXPECT_EQ(key.value().size(), 44u);
    }
    EXPECT_GT(checked, 0) << "no vector at our parameters was checked";
}

TEST(KeyDerivation, PasswordCaseAndSaltEachChangeTheKey) {
    const Bytes salt(kSaltLength, 7);
    Bytes other_salt = salt;
    other_salt.back() = 8;
    const struct {
        const char* password;
        const Bytes& salt;
    } kInputs[] = {
        {"Abcdefg!", salt}, {"abcdefg!", salt},       {"Été~abcd", salt},
        {"été~abcd", salt}, {"Abcdefg!", other_salt},
    };
    std::set<std::string> keys;
    for (const auto& [password, input_salt] : kInputs) {
        const auto key = derive_key(password, input_salt);
        ASSERT_TRUE(key.ok());
        EXPECT_TRUE(keys.insert(std::string(as_text(key.value()))).second) << password;
    }
}

}  // namespace
}  // namespace cloakwing::test
