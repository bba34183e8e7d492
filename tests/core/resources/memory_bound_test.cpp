// Files stream through in chunks: the heap must stay small whatever the file's size.
#include <gtest/gtest.h>

#include "core/file_operations.h"
#include "tests/core/resources/heap_watch.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

using MemoryBound = TempFolderTest;

// Large files keep a few chunks in flight between the cipher, the MAC and the disk threads:
// a fixed amount, a third of this file.
TEST_F(MemoryBound, HeapStaysUnderSixteenMiBForAFileOfFortyEight) {
    const fs::path input = folder_ / "big.bin";
    write_file(input, sample_bytes(48 * kMiB));
    fs::create_directory(folder_ / "vault");
    fs::create_directory(folder_ / "out");

    PeakHeap encrypting;
    const auto encrypted = encrypt_file(input, "Abcdefg!", folder_ / "vault");
    ASSERT_TRUE(encrypted.succeeded()) << encrypted.reason;
    EXPECT_LT(encrypting.growth(), 16 * kMiB);

    PeakHeap decrypting;
    const FileOutcome decrypted =
        decrypt_file(encrypted.written, "Abcdefg!", folder_ / "out", WhenFolderRefuses::fail);
    ASSERT_EQ(decrypted.kind, FileOutcome::Kind::written) << decrypted.reason;
    EXPECT_LT(decrypting.growth(), 16 * kMiB);
    EXPECT_EQ(fs::file_size(decrypted.written), 48 * kMiB);
}

}  // namespace
}  // namespace cloakwing::test
