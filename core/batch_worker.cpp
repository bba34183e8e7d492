/*
 * Passes batches from a caller to one thread through a queue, with a single mutex over all shared
 * state. hand_over() queues a batch, and run() takes the oldest and works on it unlocked. finish()
 * waits for an empty queue and an idle thread, or for a failure.
 */
#include "batch_worker.h"

#include <exception>
#include <new>
#include <utility>

namespace cloakwing {

BatchWorker::BatchWorker(Work work) : work_(std::move(work)), thread_([this] { run(); }) {}

BatchWorker::~BatchWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

Status BatchWorker::hand_over(Batch& batch) {
    std::unique_lock lock(mutex_);
    // A failure ends the wait too: the thread takes no batch after one, so a full queue would
    // never drain.
    changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting || failure_; });
    if (failure_) return *failure_;
    waiting_.push_back(std::move(batch));
    batch = Batch();
    if (!spare_.empty()) {
        batch = std::move(spare_.back());
        spare_.pop_back();
    }
    // Clearing keeps the capacity, so a recycled buffer refills without allocating up to its
    // earlier size.
    batch.clear();
    changed_.notify_all();
    return success();
}

Status BatchWorker::finish() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough, as the batch in hand has already left it.
    changed_.wait(lock, [this] { return (waiting_.empty() && !working_) || failure_; });
    if (failure_) return *failure_;
    return success();
}

// The work runs on a thread with no caller to catch for it: what it throws becomes its failure.
Status BatchWorker::work(std::span<const std::uint8_t> batch) {
    try {
        return work_(batch);
    } catch (const std::bad_alloc&) {
        return Failure::internal("out of memory");
    } catch (const std::exception& error) {
        return Failure::internal(error.what());
    }
}

void BatchWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
        if (stopping_ || failure_) break;
        Batch batch = std::move(waiting_.front());
        waiting_.pop_front();
        working_ = true;
        lock.unlock();
        Status done = work(batch);
        lock.lock();
        working_ = false;
        if (!done) failure_ = done.failure();
        spare_.push_back(std::move(batch));
        changed_.notify_all();
    }
}

}  // namespace cloakwing
