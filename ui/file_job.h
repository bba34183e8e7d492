#pragma once
// Runs one core file operation on a worker thread while the window keeps painting. The call
// returns only when the operation has finished, so a drop handler still reads top to bottom
// and every box and dialog keeps its order. Meanwhile all input to the program is held back,
// and work that takes longer than about half a second shows a progress window with Cancel.
// Cancel makes the operation's ProgressFn answer false, so the core stops and leaves nothing.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "file_operations.h"

class QWidget;

namespace cloakwing {

class InputGrab;

class FileJob {
  public:
    FileJob(QWidget* window, InputGrab& grab) : window_(window), grab_(grab) {}

    template <class Work>
    auto run(const QString& description, Work&& work) {
        std::optional<decltype(work(std::declval<const ProgressFn&>()))> outcome;
        run_and_wait(description,
                     [&](const ProgressFn& progress) { outcome.emplace(work(progress)); });
        return std::move(*outcome);
    }

    static constexpr std::chrono::milliseconds kShowProgressAfter{500};

  private:
    void run_and_wait(const QString& description,
                      const std::function<void(const ProgressFn&)>& work);

    QWidget* window_;
    InputGrab& grab_;
};

}  // namespace cloakwing
