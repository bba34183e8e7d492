/*
 * Hands out a file chunk by chunk, either read on demand into one buffer or filled ahead by a
 * thread. With the thread, buffers circulate: run takes one from `free_`, fills it and queues it
 * in `ready_`; next lends it out and returns it to `free_` on the following call. `mutex_` guards
 * the shared queues and flags, and `changed_` wakes both sides.
 */
#include "core/files/chunk_reader.h"

#include <utility>

#include "core/base/exception_guard.h"

namespace cloakwing {

ChunkReader::ChunkReader(InputFile& input, std::size_t chunk_size, Cores cores) : input_(input) {
    if (cores == Cores::one) {
        in_hand_.bytes.resize(chunk_size);
        return;
    }
    // Three buffers bound the memory: 512 KiB chunks take 1.5 MiB, and the thread waits once
    // `free_` is empty.
    for (std::size_t i = 0; i < kMostWaiting + 1; ++i) free_.emplace_back(chunk_size);
    thread_ = std::thread([this] { run(); });
}

ChunkReader::~ChunkReader() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, or the thread could miss the wake-up between testing its condition
        // and sleeping.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

Result<std::span<const std::uint8_t>> ChunkReader::next_here() {
    auto got = input_.read(in_hand_.bytes);
    if (!got) return got.failure();
    ended_ = got.value() == 0;
    return std::span<const std::uint8_t>(in_hand_.bytes.data(), got.value());
}

Result<std::span<const std::uint8_t>> ChunkReader::next() {
    if (ended_) return std::span<const std::uint8_t>();
    if (!thread_.joinable()) return next_here();
    std::unique_lock lock(mutex_);
    if (!in_hand_.bytes.empty()) free_.push_back(std::move(in_hand_.bytes));
    changed_.notify_all();
    changed_.wait(lock, [this] { return !ready_.empty() || failure_; });
    // The chunks read before a failure come first, in order.
    if (ready_.empty()) return *failure_;
    in_hand_ = std::move(ready_.front());
    ready_.pop_front();
    ended_ = in_hand_.length == 0;
    return std::span<const std::uint8_t>(in_hand_.bytes.data(), in_hand_.length);
}

void ChunkReader::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !free_.empty() || stopping_; });
        if (stopping_) return;
        Chunk chunk{std::move(free_.back()), 0};
        free_.pop_back();
        // Reading without the lock lets next hand over waiting chunks meanwhile.
        lock.unlock();
        std::optional<Failure> failure;
        try {
            auto got = input_.read(chunk.bytes);
            if (got)
                chunk.length = got.value();
            else
                failure = got.failure();
        } catch (...) {
            // An exception leaving a thread's function would terminate the process.
            failure = failure_of_current_exception();
        }
        lock.lock();
        if (failure) {
            failure_ = std::move(failure);
            changed_.notify_all();
            return;
        }
        const bool at_end = chunk.length == 0;
        // The empty chunk is queued too: it sets `ended_` in next, so later calls don't wait for a
        // finished thread.
        ready_.push_back(std::move(chunk));
        changed_.notify_all();
        if (at_end) return;
    }
}

}  // namespace cloakwing
