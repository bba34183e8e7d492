#include "write_behind.h"

#include <utility>

namespace cloakwing {

WriteBehind::WriteBehind(OutputFile& output) : output_(output), worker_([this] { run(); }) {}

WriteBehind::~WriteBehind() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

Status WriteBehind::write(std::string& text) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting || failure_; });
    if (failure_) return *failure_;
    waiting_.push_back(std::move(text));
    text.clear();
    if (!spare_.empty()) {
        text = std::move(spare_.back());
        spare_.pop_back();
        text.clear();
    }
    changed_.notify_all();
    return success();
}

Status WriteBehind::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (waiting_.empty() && !writing_) || failure_; });
    if (failure_) return *failure_;
    return success();
}

void WriteBehind::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || closed_; });
        if (waiting_.empty() || failure_) break;
        std::string chunk = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        lock.unlock();
        Status written = output_.write(chunk);
        lock.lock();
        writing_ = false;
        if (!written) failure_ = written.failure();
        spare_.push_back(std::move(chunk));
        changed_.notify_all();
    }
}

}  // namespace cloakwing
