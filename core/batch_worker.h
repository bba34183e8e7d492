#pragma once
// Runs one piece of work on batches of bytes, in order, on a thread of its own, so that the
// caller's core goes on with its own part of a job. At most two batches wait, which bounds
// memory, and the buffers go round between the two threads, so the steady state allocates
// nothing. The first failure is kept and returned from then on.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "result.h"

namespace cloakwing {

// A vector whose new elements are left as they are rather than zeroed: a batch is filled right
// after it grows, and zeroing a megabyte first would cost as much as copying it.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

using Batch = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

class BatchWorker {
  public:
    using Work = std::function<Status(std::span<const std::uint8_t> batch)>;

    explicit BatchWorker(Work work);
    BatchWorker(const BatchWorker&) = delete;
    BatchWorker& operator=(const BatchWorker&) = delete;
    // Ends the thread after the batch in hand; batches still waiting are dropped, so a job
    // abandoned half-way (a failure, a Cancel) never waits for work nobody wants.
    ~BatchWorker();

    // Hands `batch` over and leaves an emptied buffer from an earlier batch in its place.
    Status hand_over(Batch& batch);
    // Waits until every batch handed over is done; the first failure, if any.
    Status finish();

  private:
    static constexpr std::size_t kMostWaiting = 2;
    Status work(std::span<const std::uint8_t> batch);
    void run();

    const Work work_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> waiting_;
    std::vector<Batch> spare_;
    bool working_ = false;
    bool stopping_ = false;
    std::optional<Failure> failure_;
    std::thread thread_;  // last, so it starts once everything above is ready
};

}  // namespace cloakwing
