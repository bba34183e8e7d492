#pragma once
// Several files of a list worked on at once, yet shown and named one by one in the list's
// order. Each file's worker tells its progress and its outcome here and waits for its turn
// before its output takes its name; the thread that presents the outcomes takes the files in
// order, and while it presents one, that file's progress goes through to the front end. A
// stop (a Cancel) ends every wait, so the outputs of files not yet presented are discarded
// and nothing of them is left.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "core/file_operations.h"

namespace cloakwing {

class ListOrder {
  public:
    explicit ListOrder(std::size_t count) : files_(count) {}
    ListOrder(const ListOrder&) = delete;
    ListOrder& operator=(const ListOrder&) = delete;

    // From the worker of file `index`.
    // Its bytes so far. False once the batch has stopped, or when the front end, shown this
    // file's progress, stops it.
    bool progressed(std::size_t index, std::uint64_t done, std::uint64_t total);
    // Its output is being read back.
    void verifying(std::size_t index);
    // Waits until file `index` is presented, the files before it all shown; false when the
    // batch stopped first.
    bool wait_for_turn(std::size_t index);
    // Its outcome: the end of its work.
    void finish(std::size_t index, FileOutcome outcome);

    // From the presenting thread, for each file in order: opens its turn, hands its progress
    // to `progress` and the start of its read-back to `verifying` until its outcome is there,
    // and returns that. Both are called on the worker's thread, or on this one. `work_here`,
    // when given, is the file's work, done on this thread once its turn is open (when no
    // worker could be started).
    FileOutcome present(std::size_t index, const ProgressFn& progress,
                        const std::function<void()>& verifying,
                        const std::function<void()>& work_here = {});

    // Ends every wait for a turn and stops every file's work; nothing more is named.
    void stop();
    bool stopped();

  private:
    struct File {
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        bool verifying = false;
        std::optional<FileOutcome> outcome;
    };
    // Passes the file's progress on while it is presented; under the lock.
    bool pass_on(std::size_t index);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<File> files_;
    // The file being presented or last presented: it and those before it may be named.
    std::optional<std::size_t> turn_;
    // The front end's, while file `*turn_` is presented.
    const ProgressFn* progress_ = nullptr;
    const std::function<void()>* verifying_ = nullptr;
    bool stopped_ = false;
};

}  // namespace cloakwing
