// The one-pass cipher and MAC must give exactly OpenSSL's AES-128-CBC and HMAC-SHA256, for
// every header length around the SHA block and every way of cutting the plaintext into blocks.
#include "core/kernels/cbc_hmac_kernel.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

// Filled by with_openssl. The ciphertext is exactly as long as the plaintext, because nothing is
// padded, and the MAC covers the header followed by that ciphertext.
struct Expected {
    Bytes ciphertext;
    TokenMacValue mac{};
};

Expected with_openssl(const Bytes& key, const Bytes& iv, const Bytes& signing_key,
                      const Bytes& header, const Bytes& plaintext) {
    Expected expected;
    expected.ciphertext.resize(plaintext.size());
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
    // The plaintext is whole 16-byte blocks, so the single update call puts out all of the
    // ciphertext and no final call is needed.
    EVP_CIPHER_CTX_set_padding(context, 0);
    int written = 0;
    EVP_EncryptUpdate(context, expected.ciphertext.data(), &written, plaintext.data(),
                      static_cast<int>(plaintext.size()));
    EVP_CIPHER_CTX_free(context);
    // The MAC input is the header, then the ciphertext. The IV is not added, so it would be
    // authenticated only if the header held it.
    Bytes message = header;
    message.insert(message.end(), expected.ciphertext.begin(), expected.ciphertext.end());
    unsigned int length = 0;
    HMAC(EVP_sha256(), signing_key.data(), static_cast<int>(signing_key.size()), message.data(),
         message.size(), expected.mac.data(), &length);
    return expected;
}

TEST(CbcHmacKernel, GivesOpensslsCiphertextAndMac) {
    if (!CbcHmacKernel::available()) GTEST_SKIP() << "no AES and SHA instructions here";
    const Bytes key = sample_bytes(16, 1);
    const Bytes iv = sample_bytes(16, 2);
    const Bytes signing_key = sample_bytes(16, 3);
    // A 64-byte header fills one SHA block exactly, 63 and 65 fall a byte either side, and 130
    // leaves two bytes over after two blocks. The ciphertext therefore starts at different offsets
    // within a SHA block.
    constexpr std::size_t kHeaderLengths[] = {0, 25, 63, 64, 65, 130};
    // With 0 blocks encrypt is never called and the MAC is of the header alone.
    constexpr std::size_t kBlockCounts[] = {0, 1, 3, 4, 5, 255, 256, 257, 1000, 4097};
    // Pieces in blocks, repeated: single blocks, odd runs, and pieces longer than a step.
    const std::vector<std::vector<std::size_t>> kPieces = {{1}, {3, 1, 7}, {300}, {1000000}};
    for (const std::size_t header_length : kHeaderLengths) {
        const Bytes header = sample_bytes(header_length, 4);
        for (const std::size_t blocks : kBlockCounts) {
            const Bytes plaintext = sample_bytes(16 * blocks, static_cast<std::uint32_t>(blocks));
            const Expected expected = with_openssl(key, iv, signing_key, header, plaintext);
            for (const auto& pieces : kPieces) {
                SCOPED_TRACE("header " + std::to_string(header_length) + ", blocks " +
                             std::to_string(blocks) + ", pieces of " + std::to_string(pieces[0]));
                CbcHmacKernel kernel(std::span<const std::uint8_t, 16>(key.data(), 16),
                                     std::span<const std::uint8_t, 16>(iv.data(), 16), signing_key,
                                     header);
                Bytes ciphertext(plaintext.size());
                // The piece sizes are used in rotation, and the last piece is cut to what remains.
                // Five blocks cut as {3, 1, 7} go in as 48, 16 and 16 bytes. Each piece stays a
                // multiple of 16, and chaining and MAC state must carry over from one call to the
                // next.
                for (std::size_t at = 0, i = 0; at < plaintext.size(); ++i) {
                    const std::size_t take =
                        std::min(16 * pieces[i % pieces.size()], plaintext.size() - at);
                    kernel.encrypt(std::span(plaintext).subspan(at, take), ciphertext.data() + at);
                    at += take;
                }
                EXPECT_TRUE(ciphertext == expected.ciphertext) << "the ciphertexts differ";
                EXPECT_TRUE(kernel.finish_mac() == expected.mac) << "the MACs differ";
            }
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
