// Files stream through in chunks: the heap must stay small whatever the file's size.
#include <gtest/gtest.h>

#include "file_operations.h"
#include "file_step.h"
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
    fs::create_directory(folder_ / "out");

    PeakHeap encrypting;
    const auto encrypted = try_encrypt_file(input, "Abcdefg!", folder_ / "vault");
    ASSERT_TRUE(encrypted.ok()) << encrypted.failure().text;
    EXPECT_LT(encrypting.growth(), 8 * kMiB);

    PeakHeap decrypting;
    const FileOutcome decrypted =
        decrypt_one_file(encrypted.value(), "Abcdefg!", folder_ / "out", WhenFolderRefuses::fail);
    ASSERT_EQ(decrypted.kind, FileOutcome::Kind::written) << decrypted.reason;
    EXPECT_LT(decrypting.growth(), 8 * kMiB);
    EXPECT_EQ(fs::file_size(decrypted.written), 12 * kMiB);
}

}  // namespace
}  // namespace cloakwing::test
