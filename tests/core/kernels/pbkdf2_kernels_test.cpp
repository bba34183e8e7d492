// Our PBKDF2 must give OpenSSL's bytes on every kernel, for any password, salt, iteration
// count and length, including passwords longer than a SHA-256 block and several output blocks.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

#include "core/kernels/cpu_features.h"
#include "core/keys/key_derivation.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

struct KernelCase {
    const char* name;
    sha256::Kernel kernel;
};

const KernelCase kKernels[] = {
    {"SHA extensions", sha256::Kernel::sha_extensions},
    {"OpenSSL block function", sha256::Kernel::openssl},
};

// Names the case in failure messages.
void PrintTo(const KernelCase& kernel_case, std::ostream* out) { *out << kernel_case.name; }

// Only the SHA extensions depend on the processor here. A further kernel would count as available
// everywhere until it got its own check.
bool available(sha256::Kernel kernel) {
    return kernel != sha256::Kernel::sha_extensions || cpu::has_sha_extensions();
}

Bytes openssl_pbkdf2(const Bytes& password, const Bytes& salt, int iterations, std::size_t length) {
    Bytes key(length);
    static const char empty = 0;
    // An empty vector's data() may be null, so an empty password is passed as a pointer to a real
    // byte with length 0.
    const char* pass = password.empty() ? &empty : reinterpret_cast<const char*>(password.data());
    // An ASSERT cannot be used in a function that returns a value. If the call fails, the test is
    // marked failed and carries on with whatever the key buffer holds.
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(pass, static_cast<int>(password.size()), salt.data(),
                                static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                static_cast<int>(length), key.data()),
              1);
    return key;
}

Bytes ours(const Bytes& password, const Bytes& salt, int iterations, std::size_t length,
           sha256::Kernel kernel) {
    // A refusal fails the test here and yields empty bytes, so the caller's comparison still runs
    // without touching a missing value.
    const auto key = pbkdf2_hmac_sha256(password, salt, iterations, length, kernel);
    EXPECT_TRUE(key.ok());
    return key.ok() ? Bytes(key.value().begin(), key.value().end()) : Bytes{};
}

class Pbkdf2Kernel : public ::testing::TestWithParam<KernelCase> {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test calls a kernel the
        // processor lacks.
        if (!available(GetParam().kernel)) GTEST_SKIP() << "this processor lacks the kernel";
    }
};

TEST_P(Pbkdf2Kernel, MatchesThePublishedVectors) {
    for (const auto& vector : load_vectors("pbkdf2-sha256.json")) {
        const std::string password = vector["password"];
        SCOPED_TRACE(vector["source"].get<std::string>() + ": \"" + password + "\"");
        EXPECT_EQ(ours(bytes_of(password), from_hex(vector["salt_hex"].get<std::string>()),
                       vector["iterations"], vector["dklen"], GetParam().kernel),
                  from_hex(vector["dk_hex"].get<std::string>()));
    }
}

// Lengths cross the 64-byte HMAC block (where the password is hashed first) and the 32-byte
// output block; iteration counts include the first round alone and the first chained one.
TEST_P(Pbkdf2Kernel, MatchesOpensslOnRandomInputs) {
    // The order matters: index 4 is taken when i is a multiple of 50, which is 40 of the 2000
    // cases, and the others draw from indexes 0 to 3.
    constexpr int kIterationCounts[] = {1, 2, 3, 64, 1000};
    constexpr std::size_t kCases = 2000;
    // The fixed seed gives the same cases on every run. All draws share this generator, so adding
    // or reordering one changes every later input.
    std::mt19937 random(7);
    for (std::size_t i = 0; i < kCases; ++i) {
        const auto seed = static_cast<std::uint32_t>(random());
        // Passwords run from 0 to 200 bytes and salts from 0 to 64, so both may be empty.
        const Bytes password = sample_bytes(random() % 201, seed);
        const Bytes salt = sample_bytes(random() % 65, seed + 1);
        // The longest counts only now and then, to keep the suite quick under sanitizers.
        const int iterations = kIterationCounts[i % 50 == 0 ? 4 : random() % 4];
        // From 1 to 100 bytes: 100 takes four output blocks, with the last cut to 4 bytes.
        const std::size_t length = 1 + random() % 100;
        SCOPED_TRACE("password " + std::to_string(password.size()) + " bytes, salt " +
                     std::to_string(salt.size()) + ", " + std::to_string(iterations) +
                     " iterations, " + std::to_string(length) + " bytes, seed " +
                     std::to_string(seed));
        ASSERT_EQ(ours(password, salt, iterations, length, GetParam().kernel),
                  openssl_pbkdf2(password, salt, iterations, length));
    }
}

TEST_P(Pbkdf2Kernel, PasswordsAroundTheBlockLength) {
    const Bytes salt = sample_bytes(16, 3);
    // HMAC uses a password of up to 64 bytes as it is, padded with zeros, and replaces one of 65
    // or more by its 32-byte hash.
    for (std::size_t length : {0, 1, 31, 32, 33, 55, 56, 63, 64, 65, 128, 129}) {
        SCOPED_TRACE(length);
        const Bytes password = sample_bytes(length, static_cast<std::uint32_t>(length));
        EXPECT_EQ(ours(password, salt, 1000, 32, GetParam().kernel),
                  openssl_pbkdf2(password, salt, 1000, 32));
    }
}

// GoogleTest allows no spaces in these names, so the names in kKernels cannot serve. Names must
// also be unique, and a third kernel would come out as a second "Openssl".
INSTANTIATE_TEST_SUITE_P(Kernels, Pbkdf2Kernel, ::testing::ValuesIn(kKernels),
                         [](const auto& info) {
                             return info.param.kernel == sha256::Kernel::sha_extensions
                                        ? "ShaExtensions"
                                        : "Openssl";
                         });

// No kernel is passed, so this runs once with the default one. Zero iterations must come back as a
// failure, not as a key.
TEST(Pbkdf2, RefusesZeroIterations) {
    const auto key = pbkdf2_hmac_sha256(bytes_of("x"), bytes_of("salt"), 0, 32);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.failure().kind, Failure::Kind::internal);
}

}  // namespace
}  // namespace cloakwing::test
