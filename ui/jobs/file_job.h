#pragma once
// ui/jobs: the core's work off the window's thread with its progress window, and how each
// file's outcome becomes boxes, dialogs and console lines.
//
// Runs one core file operation on a worker thread while the window keeps painting. The call
// returns only when the operation has finished, so a drop handler still reads top to bottom
// and every box and dialog keeps its order. Meanwhile all input to the program is held back,
// and work that takes longer than about half a second shows a progress window with Cancel.
// Cancel makes the operation's ProgressFn answer false, so the core stops and leaves nothing.

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/base/exception_guard.h"
#include "core/file_operations.h"
#include "ui/jobs/progress_text.h"

class QWidget;

namespace cloakwing {

class InputGrab;

class FileJob {
  public:
    FileJob(QWidget* window, InputGrab& grab) : window_(window), grab_(grab) {}

    // Returns the work's result. For work that returns a Result, a job abandoned because the
    // program is quitting counts as cancelled, and anything the work throws becomes an
    // internal failure instead of escaping into the event loop.
    template <class Work>
    auto run(const JobText& description, Work&& work) {
        using Outcome = decltype(work(std::declval<const ProgressFn&>()));
        std::optional<Outcome> outcome;
        std::optional<Failure> failure;
        const bool finished = run_and_wait(description, [&](const ProgressFn& progress) {
            try {
                outcome.emplace(work(progress));
            } catch (...) {
                failure = failure_of_current_exception();
            }
        });
        if (!finished) failure = Failure::cancelled();
        if (failure) {
            if constexpr (std::is_constructible_v<Outcome, Failure>)
                return Outcome(*failure);
            else
                return Outcome{};
        }
        return std::move(*outcome);
    }

    // Called from the work, on its thread: the job reads its output back now, and its
    // progress window says so with the job text's `verifying`.
    void enter_verifying();

    static constexpr std::chrono::milliseconds kShowProgressAfter{500};

  private:
    // False when the wait was cut short (the program is quitting); the work has stopped
    // all the same before this returns, since it refers to the caller's locals.
    bool run_and_wait(const JobText& description,
                      const std::function<void(const ProgressFn&)>& work);

    QWidget* window_;
    InputGrab& grab_;
    std::atomic<bool> verifying_{false};  // of the job running now
};

}  // namespace cloakwing
