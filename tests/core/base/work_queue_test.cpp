// The one queue the core's threads share: order, room, a failure that sticks, and a stop that
// no waiter sleeps through.
#include "core/base/work_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace cloakwing::test {
namespace {

TEST(WorkQueue, HandsItemsOutInOrderAndAtMostAsManyAsAsked) {
    WorkQueue<int> queue;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(queue.push(i).ok());
    EXPECT_EQ(queue.pop_up_to(2), (std::vector<int>{0, 1}));
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_EQ(queue.pop_up_to(10), (std::vector<int>{3, 4}));
    EXPECT_EQ(queue.try_pop(), std::nullopt);
}

TEST(WorkQueue, IsIdleOnlyOnceEveryItemIsDoneWith) {
    WorkQueue<int> queue(1);
    int worked = 0;
    std::thread worker([&] {
        while (auto item = queue.pop()) {
            worked += *item;
            queue.done_with_one();
        }
    });
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(queue.push(i).ok());  // waits for room each time
    EXPECT_TRUE(queue.wait_until_idle().ok());
    EXPECT_EQ(worked, 1 + 2 + 3 + 4);
    queue.stop();
    worker.join();
}

TEST(WorkQueue, TheFirstFailureSticksAndWakesTheWaiters) {
    WorkQueue<int> queue(1);
    ASSERT_TRUE(queue.push(1).ok());
    Status waiting_for_room = success();
    std::thread pusher([&] { waiting_for_room = queue.push(2); });
    queue.fail(Failure::io("the disk is full"));
    queue.fail(Failure::io("a later failure"));
    pusher.join();
    ASSERT_FALSE(waiting_for_room.ok());
    EXPECT_EQ(waiting_for_room.failure().text, "the disk is full");
    EXPECT_EQ(queue.wait_until_idle().failure().text, "the disk is full");
    EXPECT_EQ(queue.pop(), std::nullopt);
}

TEST(WorkQueue, AStopDropsWhatWaitsAndWakesEveryWaiter) {
    WorkQueue<int> full(1);
    ASSERT_TRUE(full.push(1).ok());
    WorkQueue<int> empty;
    Status pushed = success();
    std::optional<int> popped = 0;
    std::thread pusher([&] { pushed = full.push(2); });
    std::thread popper([&] { popped = empty.pop(); });
    full.stop();
    empty.stop();
    pusher.join();
    popper.join();
    EXPECT_EQ(pushed.failure().kind, Failure::Kind::cancelled);
    EXPECT_EQ(popped, std::nullopt);
    EXPECT_EQ(full.try_pop(), std::nullopt);
}

TEST(WorkQueue, APoolHasAtLeastTwoWorkers) { EXPECT_GE(worker_count(), 2u); }

}  // namespace
}  // namespace cloakwing::test
