// Files stream through in chunks: the heap must stay small whatever the file's size.
#include <gtest/gtest.h>

#include "file_operations.h"
#include "resources/heap_watch.h"
#include "support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

using MemoryBound = TempFolderTest;

TEST_F(MemoryBound, HeapStaysUnderEightMiBForAFileOfTwelve) {
    const fs::path input = folder_ / "big.bin";
    write_file(input, sample_bytes(12 * kMiB));
    fs::create_directory(folder_ / "vault");

    PeakHeap encrypting;
    const auto encrypted = try_encrypt_file(input, "Abcdefg!", folder_ / "vault");
    ASSERT_TRUE(encrypted.ok()) << encrypted.failure().text;
    EXPECT_LT(encrypting.growth(), 8 * kMiB);

    PeakHeap decrypting;
    const auto decrypted = try_decrypt_file(encrypted.value(), "Abcdefg!");
    ASSERT_TRUE(decrypted.ok()) << decrypted.failure().text;
    EXPECT_LT(decrypting.growth(), 8 * kMiB);
    EXPECT_EQ(fs::file_size(decrypted.value()), 12 * kMiB);
}

}  // namespace
}  // namespace cloakwing::test
