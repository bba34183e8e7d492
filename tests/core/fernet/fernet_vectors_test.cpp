// The published Fernet acceptance vectors: generate.json, verify.json and invalid.json.
#include <gtest/gtest.h>

#include "core/fernet/fernet.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

Fernet fernet_for(const nlohmann::json& vector) {
    auto fernet = Fernet::from_key(vector["secret"].get<std::string>());
    if (!fernet) throw std::runtime_error("vector key does not parse");
    return std::move(*fernet);
}

TEST(FernetVectors, GenerateGivesTheExactToken) {
    EXPECT_EQ(unix_seconds("1985-10-26T01:20:00-07:00"), 499162800u);
    for (const auto& vector : load_vectors("generate.json")) {
        FernetIv iv{};
        ASSERT_EQ(vector["iv"].size(), iv.size());
        for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = vector["iv"][i];
        const auto token =
            fernet_for(vector).encrypt(bytes_of(vector["src"].get<std::string>()), iv,
                                       unix_seconds(vector["now"].get<std::string>()));
        ASSERT_TRUE(token.ok());
        EXPECT_EQ(token.value(), vector["token"]);
    }
}

TEST(FernetVectors, VerifyDecryptsToTheSource) {
    for (const auto& vector : load_vectors("verify.json")) {
        const auto plaintext = fernet_for(vector).decrypt(vector["token"].get<std::string>());
        ASSERT_TRUE(plaintext.ok());
        EXPECT_EQ(text_of(plaintext.value()), vector["src"]);
    }
}

// We keep no maximum age, so the cases that fail only by TTL or clock skew must decrypt;
// every structural case must give the one invalid-token failure.
TEST(FernetVectors, InvalidFailExceptTheAgeCasesWhichDecrypt) {
    for (const auto& vector : load_vectors("invalid.json")) {
        const std::string description = vector["desc"];
        SCOPED_TRACE(description);
        const bool age_only =
            description.starts_with("far-future TS") || description == "expired TTL";
        const auto plaintext = fernet_for(vector).decrypt(vector["token"].get<std::string>());
        if (age_only) {
            ASSERT_TRUE(plaintext.ok());
            EXPECT_TRUE(plaintext.value().empty());  // both tokens seal an empty plaintext
        } else {
            ASSERT_FALSE(plaintext.ok());
            EXPECT_EQ(plaintext.failure().kind, Failure::Kind::invalid_token);
            EXPECT_EQ(plaintext.failure().text, "");
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
