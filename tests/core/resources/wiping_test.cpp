// Plaintext does not outlive its use in memory, and memory running out costs one file only:
// the heap is watched from outside through the replaced operator new and delete.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/batch/batch.h"
#include "core/file_operations.h"
#include "core/files/temporary_files.h"
#include "tests/core/resources/heap_watch.h"
#include "tests/support/test_support.h"

namespace cloakwing::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Eight bytes: any fifteen bytes of a plaintext made of it in a row contain it whole.
constexpr std::string_view kMarker = "q7PlAiNz";

Bytes marked_plaintext(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = kMarker[i % kMarker.size()];
    return bytes;
}

using Wiping = TempFolderTest;

// Small files go through on one thread; from 4 MiB on, reading, the cipher and the MAC run
// on threads of their own with buffers of their own.
TEST_F(Wiping, NoFreedBlockHoldsPlaintextAfterEncryptingOrDecrypting) {
    for (const std::size_t length : {std::size_t{100}, 2 * kMiB + 7, 9 * kMiB + 3}) {
        SCOPED_TRACE(length);
        const fs::path input = folder_ / ("plain" + std::to_string(length));
        const fs::path vault = folder_ / ("vault" + std::to_string(length));
        const fs::path out = folder_ / ("out" + std::to_string(length));
        fs::create_directory(vault);
        fs::create_directory(out);
        write_file(input, marked_plaintext(length));

        FreedMemoryScan scan(kMarker);
        const FileOutcome sealed = encrypt_file(input, kPassword, vault);
        ASSERT_EQ(sealed.kind, FileOutcome::Kind::written) << sealed.reason;
        EXPECT_EQ(scan.blocks_with_marker(), 0u) << "encrypting";
        const FileOutcome opened =
            decrypt_file(sealed.written, kPassword, out, WhenFolderRefuses::fail);
        ASSERT_EQ(opened.kind, FileOutcome::Kind::written) << opened.reason;
        EXPECT_EQ(scan.blocks_with_marker(), 0u) << "decrypting";
    }
}

// Whichever large buffer the heap refuses, in whichever direction, the file it was for fails
// or does without, the other files are done, and no temporary is left.
// Runs a list as both programs do, through the batch, and gathers what became of it.
struct BatchRun {
    bool all_done = true;
    std::string said;  // the reason of each file that failed, a line each
};

BatchRun run_batch_of(Direction direction, const std::vector<std::string>& inputs,
                      const fs::path& out) {
    class Gathering final : public BatchSink {
      public:
        bool starting(std::size_t, const fs::path&) override { return true; }
        FileOutcome run(std::size_t, const fs::path&, const FileWork& work) override {
            return work({});
        }
        void verifying(std::size_t) override {}
        void finished(const FileReport& report) override {
            if (report.outcome.succeeded()) return;
            gathered.all_done = false;
            gathered.said += report.outcome.reason + "\n";
        }
        BatchRun gathered;
    } sink;
    const BatchRequest request{direction, {inputs.begin(), inputs.end()}, out};
    run_batch(request, kPassword, sink);
    return sink.gathered;
}

TEST_F(Wiping, ARefusedAllocationIsTheFailureOfItsFileAlone) {
    constexpr std::size_t kLarge = 256 * 1024;
    const std::vector<std::string> names = {"big.bin", "small.txt"};
    write_file(folder_ / names[0], sample_bytes(5 * kMiB));
    write_file(folder_ / names[1], sample_bytes(300));
    const std::vector<std::string> inputs = {(folder_ / names[0]).string(),
                                             (folder_ / names[1]).string()};
    const fs::path vault = folder_ / "vault";
    fs::create_directory(vault);
    const std::vector<std::string> sealed = {(vault / (names[0] + ".enc")).string(),
                                             (vault / (names[1] + ".enc")).string()};
    ASSERT_TRUE(run_batch_of(Direction::encrypt, inputs, vault).all_done);

    struct Way {
        const char* name;
        const std::vector<std::string>& inputs;
        std::vector<std::string> outputs;
        Direction direction;
    };
    const fs::path out = folder_ / "out";
    fs::create_directory(out);
    const Way directions[] = {
        {"encrypt",
         inputs,
         {(out / (names[0] + ".enc")).string(), (out / (names[1] + ".enc")).string()},
         Direction::encrypt},
        {"decrypt",
         sealed,
         {(out / names[0]).string(), (out / names[1]).string()},
         Direction::decrypt},
    };
    for (const Way& direction : directions) {
        std::size_t large = 0;
        {
            RefusedAllocation counting(kLarge, 0);
            ASSERT_TRUE(run_batch_of(direction.direction, direction.inputs, out).all_done);
            large = counting.large_allocations();
        }
        ASSERT_GT(large, 0u) << direction.name;
        for (const auto& output : direction.outputs) fs::remove(output);

        for (std::size_t nth = 1; nth <= large; ++nth) {
            SCOPED_TRACE(std::string(direction.name) + ", large allocation " + std::to_string(nth) +
                         " of " + std::to_string(large) + " refused");
            BatchRun run;
            {
                RefusedAllocation refusing(kLarge, nth);
                run = run_batch_of(direction.direction, direction.inputs, out);
            }
            const std::string& said = run.said;
            std::size_t written = 0;
            for (const auto& output : direction.outputs) written += fs::exists(output) ? 1 : 0;
            EXPECT_GE(written, direction.outputs.size() - 1) << said;
            EXPECT_EQ(run.all_done, written == direction.outputs.size()) << said;
            if (written < direction.outputs.size()) {
                EXPECT_NE(said.find("out of memory"), std::string::npos) << said;
            }
            for (const auto& entry : fs::directory_iterator(out)) {
                EXPECT_FALSE(is_our_temporary_name(entry.path().filename().string()));
            }
            for (const auto& output : direction.outputs) fs::remove(output);
            EXPECT_TRUE(listing(out).empty());
        }
    }
}

}  // namespace
}  // namespace cloakwing::test
