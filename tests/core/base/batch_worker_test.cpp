// The thread beside the cipher: batches done in order, the first failure kept and returned to
// the caller, and a throw on the thread a failure rather than the end of the program.
#include "core/base/batch_worker.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

namespace cloakwing::test {
namespace {

Batch batch_of(std::uint8_t value, std::size_t length = 3) { return Batch(length, value); }

TEST(BatchWorker, DoesEveryBatchInOrder) {
    std::vector<std::uint8_t> seen;  // only the thread writes, the test reads after finish
    BatchWorker<Batch> worker([&seen](const Batch& batch) {
        seen.push_back(batch.front());
        return success();
    });
    for (std::uint8_t i = 0; i < 50; ++i) {
        Batch batch = batch_of(i);
        ASSERT_TRUE(worker.hand_over(batch).ok());
        EXPECT_TRUE(batch.empty()) << "the buffer handed back must be empty to fill again";
    }
    ASSERT_TRUE(worker.finish().ok());
    ASSERT_EQ(seen.size(), 50u);
    for (std::uint8_t i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
}

TEST(BatchWorker, KeepsTheFirstFailureAndStopsWorking) {
    int done = 0;
    BatchWorker<Batch> worker([&done](const Batch& batch) -> Status {
        ++done;
        if (batch.front() >= 3) return Failure::io("disk full at " + std::to_string(batch.front()));
        return success();
    });
    Status handed = success();
    for (std::uint8_t i = 0; i < 20 && handed; ++i) {
        Batch batch = batch_of(i);
        handed = worker.hand_over(batch);
    }
    const Status finished = worker.finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.failure().text, "disk full at 3");
    EXPECT_FALSE(handed.ok()) << "the caller must hear of the failure before it hands all over";
    EXPECT_EQ(done, 4) << "nothing after the failed batch may be done";
}

TEST(BatchWorker, TurnsWhatTheWorkThrowsIntoAFailure) {
    const struct {
        const char* name;
        void (*raise)();
        const char* text;
    } kCases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "out of memory"},
        {"any other", [] { throw std::runtime_error("broken"); }, "broken"},
    };
    for (const auto& thrown : kCases) {
        SCOPED_TRACE(thrown.name);
        BatchWorker<Batch> worker([&thrown](const Batch&) -> Status {
            thrown.raise();
            return success();
        });
        Batch batch = batch_of(1);
        ASSERT_TRUE(worker.hand_over(batch).ok());
        const Status finished = worker.finish();
        ASSERT_FALSE(finished.ok());
        EXPECT_EQ(finished.failure().kind, Failure::Kind::internal);
        EXPECT_EQ(finished.failure().text, thrown.text);
    }
}

}  // namespace
}  // namespace cloakwing::test
