#pragma once
// The one queue the core's threads hand work through: a bounded first-in-first-out queue
// with a sticky first failure and a stop that wakes every waiter. Key derivation ahead, the
// file read ahead and the worker that takes a cipher's batches all go through it; how many
// workers a pool of them may start is `worker_count()`, from the machine's cores.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/check.h"
#include "core/base/cores.h"
#include "core/base/result.h"

namespace cloakwing {

// Threads a pool may start: one per core this process may run on, and at least two, so that
// one thread's work can always go on beside the caller's.
inline std::size_t worker_count() {
    constexpr std::size_t kFewest = 2;
    return std::max<std::size_t>(kFewest, usable_cores());
}

template <class T>
class WorkQueue {
  public:
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

    // At most `capacity` items wait at a time; a push beyond that waits for room.
    explicit WorkQueue(std::size_t capacity = kUnbounded) : capacity_(capacity) {
        CLOAKWING_EXPECTS(capacity > 0, "WorkQueue: room for at least one item");
    }
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Waits for room, then queues `item`. The first failure once one was recorded, and
    // cancelled once stopped: the item is then dropped.
    Status push(T item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return items_.size() < capacity_ || ended(); });
        if (failure_) return *failure_;
        if (stopped_) return Failure::cancelled();
        items_.push_back(std::move(item));
        changed_.notify_all();
        return success();
    }

    // Waits for an item; nothing once stopped or failed. The caller owes `done_with_one`.
    std::optional<T> pop() {
        std::vector<T> popped = pop_up_to(1);
        if (popped.empty()) return std::nullopt;
        return std::move(popped.front());
    }

    // Waits for at least one item and takes up to `most` of those waiting, in order; none
    // once stopped or failed. The caller owes one `done_with_one` for each.
    std::vector<T> pop_up_to(std::size_t most) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !items_.empty() || ended(); });
        std::vector<T> popped;
        if (ended()) return popped;
        while (!items_.empty() && popped.size() < most) {
            popped.push_back(std::move(items_.front()));
            items_.pop_front();
        }
        in_work_ += popped.size();
        changed_.notify_all();
        return popped;
    }

    // An item if one waits now, without waiting; it needs no `done_with_one`.
    std::optional<T> try_pop() {
        const std::lock_guard lock(mutex_);
        if (items_.empty() || ended()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return item;
    }

    // The work on one popped item is over.
    void done_with_one() {
        const std::lock_guard lock(mutex_);
        CLOAKWING_EXPECTS(in_work_ > 0, "WorkQueue: done with an item never popped");
        --in_work_;
        changed_.notify_all();
    }

    // Waits until every item queued has been popped and done with; the first failure if one
    // was recorded first, cancelled if the queue was stopped.
    Status wait_until_idle() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return (items_.empty() && in_work_ == 0) || ended(); });
        if (failure_) return *failure_;
        if (stopped_) return Failure::cancelled();
        return success();
    }

    // Records the first failure: from then on pushes give it back and waiters wake.
    void fail(Failure failure) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::move(failure);
        changed_.notify_all();
    }

    // Drops what waits and wakes every waiter; nothing more goes in or out.
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        items_.clear();
        changed_.notify_all();
    }

  private:
    bool ended() const { return stopped_ || failure_.has_value(); }

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    std::size_t in_work_ = 0;
    std::optional<Failure> failure_;
    bool stopped_ = false;
};

}  // namespace cloakwing
