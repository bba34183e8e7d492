#pragma once
// Runs one piece of work on batches, in order, on a thread of its own, so that the caller's
// core goes on with its own part of a job. At most two batches wait in its work queue, which
// bounds memory, and the buffers go round between the two threads through a second one, so the
// steady state allocates nothing. The first failure is kept and returned from then on.

#include <openssl/crypto.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/exception_guard.h"
#include "core/base/result.h"
#include "core/base/work_queue.h"

namespace cloakwing {

// Leaves new elements as they are rather than zeroing them: a batch is filled right after it
// grows, and zeroing a megabyte first would cost about as much as filling it. With `kWipe`,
// the memory is wiped before it goes back to the heap, for plaintext.
template <class T, bool kWipe>
struct BatchAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = BatchAllocator<U, kWipe>;
    };
    BatchAllocator() = default;
    template <class U>
    BatchAllocator(const BatchAllocator<U, kWipe>&) noexcept {}

    T* allocate(std::size_t n) { return std::allocator<T>::allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        if constexpr (kWipe) OPENSSL_cleanse(p, n * sizeof(T));
        std::allocator<T>::deallocate(p, n);
    }
    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

using Batch = std::vector<std::uint8_t, BatchAllocator<std::uint8_t, false>>;
using SecretBatch = std::vector<std::uint8_t, BatchAllocator<std::uint8_t, true>>;

// `Item` is a batch or a few of them together; it needs only moving and `clear()`.
template <class Item>
class BatchWorker {
  public:
    using Work = std::function<Status(const Item& batch)>;

    explicit BatchWorker(Work work) : work_(std::move(work)), thread_([this] { run(); }) {}
    BatchWorker(const BatchWorker&) = delete;
    BatchWorker& operator=(const BatchWorker&) = delete;
    // Ends the thread after the batch in hand; batches still waiting are dropped, so a job
    // abandoned half-way (a failure, a Cancel) never waits for work nobody wants.
    ~BatchWorker() {
        waiting_.stop();
        thread_.join();
    }

    // Hands `batch` over and leaves an emptied buffer from an earlier batch in its place.
    Status hand_over(Item& batch) {
        if (auto queued = waiting_.push(std::move(batch)); !queued) return queued;
        batch = spare_.try_pop().value_or(Item());
        batch.clear();
        return success();
    }

    // Waits until every batch handed over is done; the first failure, if any.
    Status finish() { return waiting_.wait_until_idle(); }

  private:
    static constexpr std::size_t kMostWaiting = 2;

    // The work runs where no caller can catch for it: what it throws becomes its failure.
    Status work(const Item& batch) {
        try {
            return work_(batch);
        } catch (...) {
            return failure_of_current_exception(ExceptionText::shown);
        }
    }

    void run() {
        while (std::optional<Item> batch = waiting_.pop()) {
            if (Status done = work(*batch); !done) waiting_.fail(done.failure());
            // Back to the caller for its next batch, before the wait on this one ends.
            (void)spare_.push(std::move(*batch));
            waiting_.done_with_one();
        }
    }

    const Work work_;
    WorkQueue<Item> waiting_{kMostWaiting};
    WorkQueue<Item> spare_;
    std::thread thread_;  // last, so it starts once everything above is ready
};

}  // namespace cloakwing
