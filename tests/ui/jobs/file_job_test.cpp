// A file job runs off the interface thread; long ones show their progress and can be cancelled.

#include "ui/jobs/file_job.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <thread>

#include "ui/dialogs/input_grab.h"
#include "ui/jobs/progress_window.h"

using namespace cloakwing;
using namespace std::chrono_literals;

class FileJobTest : public QObject {
    Q_OBJECT
  private slots:
    void short_work_shows_no_progress_window();
    void long_work_shows_progress_and_cancel_stops_it();
    void work_that_throws_becomes_a_failure();
    // Last: once the application has been told to quit, no event loop runs again.
    void quitting_mid_job_stops_the_work_before_returning();
};

void FileJobTest::short_work_shows_no_progress_window() {
    QWidget window;
    InputGrab grab;
    FileJob jobs(&window, grab);
    bool window_seen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (auto* progress = window.findChild<ProgressWindow*>(); progress && progress->isVisible())
            window_seen = true;
    });
    watch.start(5);

    const auto worker =
        jobs.run("short", [](const ProgressFn&) { return std::this_thread::get_id(); });

    QVERIFY(worker != std::this_thread::get_id());
    QVERIFY(!window_seen);
}

void FileJobTest::long_work_shows_progress_and_cancel_stops_it() {
    QWidget window;
    window.show();
    InputGrab grab;
    FileJob jobs(&window, grab);
    bool window_seen = false;
    bool window_took_input = true;
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration shown_after{};
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        auto* progress = window.findChild<ProgressWindow*>();
        if (progress == nullptr || !progress->isVisible()) return;
        window_seen = true;
        shown_after = std::chrono::steady_clock::now() - started;
        window_took_input = grab.takes_input(&window);
        QTest::mouseClick(progress->findChild<QPushButton*>("cancel_button"), Qt::LeftButton);
        watch.stop();
    });
    watch.start(20);

    const bool stopped_by_cancel = jobs.run("long", [](const ProgressFn& progress) {
        for (int step = 0; step < 500; ++step) {  // gives up on its own after 5 s
            if (!progress(static_cast<std::uint64_t>(step), 500)) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    });

    QVERIFY(window_seen);
    // Not before about half a second: a window flashing up for every short file would be
    // noise. The number is written out, so a shortened wait in the program shows here.
    constexpr auto kShortestWait = 450ms;
    QVERIFY(shown_after >= kShortestWait);
    QVERIFY(stopped_by_cancel);
    QVERIFY(!window_took_input);
    QVERIFY(std::chrono::steady_clock::now() - started >= FileJob::kShowProgressAfter);
    QVERIFY(grab.takes_input(&window));
}

void FileJobTest::quitting_mid_job_stops_the_work_before_returning() {
    // Quitting ends every event loop, the job's wait included; the work uses the caller's
    // locals, so it must have stopped before run returns.
    QWidget window;
    InputGrab grab;
    FileJob jobs(&window, grab);
    std::atomic<bool> still_working{false};
    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });

    const Status outcome = jobs.run("endless", [&](const ProgressFn& progress) -> Status {
        still_working = true;
        while (progress(0, 1)) std::this_thread::sleep_for(1ms);
        still_working = false;
        return Failure::cancelled();
    });

    QVERIFY(!still_working);
    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.failure().kind, Failure::Kind::cancelled);
}

void FileJobTest::work_that_throws_becomes_a_failure() {
    QWidget window;
    InputGrab grab;
    FileJob jobs(&window, grab);

    const Status outcome =
        jobs.run("throws", [](const ProgressFn&) -> Status { throw std::bad_alloc(); });

    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.failure().kind, Failure::Kind::internal);
    QCOMPARE(outcome.failure().text, std::string("out of memory"));
}

QTEST_MAIN(FileJobTest)
#include "file_job_test.moc"
