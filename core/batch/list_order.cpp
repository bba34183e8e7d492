/*
 * Workers record each file's progress, read-back and outcome in that file's slot, while one
 * presenting thread opens the slots in turn. mutex_ guards all of it, and changed_ announces a new
 * turn, an outcome or a stop. Front-end callbacks run with mutex_ held, so they must not call back
 * into the same object. Once stopped_ is set, it stays set.
 */
#include "core/batch/list_order.h"

#include <utility>

#include "core/base/check.h"

namespace cloakwing {

bool ListOrder::pass_on(std::size_t index) {
    if (stopped_) return false;
    // A file whose turn is not open keeps its counts in its slot, and its worker is told to go on.
    if (turn_ != index || progress_ == nullptr || !*progress_) return true;
    const File& file = files_[index];
    if ((*progress_)(file.done, file.total)) return true;
    stopped_ = true;
    changed_.notify_all();
    return false;
}

bool ListOrder::progressed(std::size_t index, std::uint64_t done, std::uint64_t total) {
    const std::lock_guard lock(mutex_);
    files_.at(index).done = done;
    files_[index].total = total;
    return pass_on(index);
}

void ListOrder::verifying(std::size_t index) {
    const std::lock_guard lock(mutex_);
    files_.at(index).verifying = true;
    if (turn_ == index && verifying_ != nullptr && *verifying_) (*verifying_)();
}

bool ListOrder::wait_for_turn(std::size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || (turn_ && *turn_ >= index); });
    return !stopped_;
}

void ListOrder::finish(std::size_t index, FileOutcome outcome) {
    const std::lock_guard lock(mutex_);
    CLOAKWING_EXPECTS(!files_.at(index).outcome, "ListOrder: one outcome for each file");
    files_[index].outcome.emplace(std::move(outcome));
    changed_.notify_all();
}

FileOutcome ListOrder::present(std::size_t index, const ProgressFn& progress,
                               const std::function<void()>& verifying,
                               const std::function<void()>& work_here) {
    std::unique_lock lock(mutex_);
    CLOAKWING_EXPECTS(!turn_ || *turn_ < index, "ListOrder: files presented in order, each once");
    turn_ = index;
    progress_ = &progress;
    verifying_ = &verifying;
    changed_.notify_all();
    // What the file did before it was presented, shown at once.
    File& file = files_.at(index);
    if (file.verifying && verifying) verifying();
    (void)pass_on(index);
    if (work_here) {
        // The work may call progressed() and finish(), which lock mutex_ themselves.
        lock.unlock();
        work_here();
        lock.lock();
    }
    // Only an outcome ends this wait, not a stop, so a stopped file still needs its finish().
    changed_.wait(lock, [&] { return file.outcome.has_value(); });
    // The pointers refer to the caller's arguments, which may be gone after the return.
    progress_ = nullptr;
    verifying_ = nullptr;
    FileOutcome outcome = std::move(*file.outcome);
    file.outcome.reset();
    return outcome;
}

void ListOrder::stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

bool ListOrder::stopped() {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace cloakwing
