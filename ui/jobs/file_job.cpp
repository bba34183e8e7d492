#include "ui/jobs/file_job.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <utility>

#include "ui/dialogs/input_grab.h"
#include "ui/jobs/progress_window.h"

namespace cloakwing {
namespace {

constexpr std::chrono::milliseconds kProgressRefresh{50};

// Shared between the worker, which writes it, and the interface thread, which reads it.
struct Progress {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> cancelled{false};
};

}  // namespace

void FileJob::enter_verifying() { verifying_ = true; }

bool FileJob::run_and_wait(const JobText& description,
                           const std::function<void(const ProgressFn&)>& work) {
    Progress progress;
    ProgressWindow progress_window(window_, description, description.batch);
    QObject::connect(&progress_window, &ProgressWindow::cancel_requested, &progress_window,
                     [&progress] { progress.cancelled = true; });

    // Input is held back from the first moment, not only once the progress window shows.
    grab_.begin_busy(&progress_window);

    QEventLoop wait;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &wait, &QEventLoop::quit);

    QTimer show_later;
    show_later.setSingleShot(true);
    show_later.setTimerType(Qt::PreciseTimer);
    QObject::connect(&show_later, &QTimer::timeout, &progress_window, &QWidget::show);
    QTimer refresh;
    verifying_ = false;
    bool shows_verifying = false;
    QObject::connect(&refresh, &QTimer::timeout, &progress_window, [&] {
        if (verifying_ && !shows_verifying) {
            shows_verifying = true;
            progress_window.show_stage(description.verifying);
        }
        progress_window.set_progress(progress.done, progress.total);
    });

    const ProgressFn report = [&progress](std::uint64_t done, std::uint64_t total) {
        progress.done = done;
        progress.total = total;
        return !progress.cancelled;
    };
    watcher.setFuture(QtConcurrent::run([&work, &report] { work(report); }));
    show_later.start(kShowProgressAfter);
    refresh.start(kProgressRefresh);
    // A nested loop like a modal box's: paint and timer events go on, user input is swallowed
    // by the grab. `watcher` reports the end through this loop, so none can be missed.
    wait.exec();
    // Quitting the application ends every event loop, this one included, while the work may
    // still be running: stop it and wait, for it uses what lives on this stack.
    const bool finished = watcher.isFinished();
    if (!finished) {
        progress.cancelled = true;
        watcher.waitForFinished();
    }

    grab_.end_busy();
    return finished;
}

}  // namespace cloakwing
