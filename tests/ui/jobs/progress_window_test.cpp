// What the progress window tells about a long job: which file of how many, how far, how
// fast, how long still, and that Cancel stops the rest as well. Time comes from a fake clock.

#include "ui/jobs/progress_window.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <thread>

#include "ui/dialogs/input_grab.h"
#include "ui/jobs/file_job.h"
#include "ui/jobs/progress_text.h"

using namespace cloakwing;
using namespace std::chrono_literals;

namespace {

// Decimal, as the expected speeds are: 45 of these in 2 s make 22.5 MB/s, where units of 1024 *
// 1024 would give 21.5. The 64-bit type also holds the 40'000 MB row.
constexpr quint64 kMB = 1'000'000;

// The name must belong to a QLabel below the window, as the pointer found is used at once.
QString label_text(const QWidget& window, const char* name) {
    return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

}  // namespace

// File jobs over a window on screen, as the main window runs them.
struct JobsOverAWindow {
    JobsOverAWindow() { window.show(); }
    QWidget window;
    InputGrab grab;
    // Declared last because it is built from window and grab: it starts after both exist and is
    // destroyed before them.
    FileJob jobs{&window, grab};
};

// The tests of texts build a ProgressWindow directly and read its labels without showing it. The
// last two run real jobs through FileJob, where a timer on the interface thread polls for the
// window and clicks Cancel while run waits for the work.
class ProgressWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void figures_data();
    void figures();
    void batch_and_cancel_texts_data();
    void batch_and_cancel_texts();
    void window_measures_on_its_clock();
    void long_name_keeps_its_start_and_extension();
    void name_that_reads_as_another_is_shown_escaped();
    void job_shows_its_place_in_the_batch_once();
    void reading_back_is_a_stage_of_its_own_with_its_cancel();
};

void ProgressWindowTest::figures_data() {
    QTest::addColumn<quint64>("done");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<int>("elapsed_ms");
    QTest::addColumn<QString>("text");
    // QTest checks each value against its column's type, so the zero is written 0ull; a plain 0
    // would be an int.
    QTest::newRow("nothing done yet: no speed to tell") << 0ull << 100 * kMB << 800 << "0%";
    QTest::newRow("no time passed yet") << 10 * kMB << 100 * kMB << 0 << "10%";
    // 55 MB are left at 22.5 MB/s, which is 2.4 s and rounds up to 3.
    QTest::newRow("seconds left") << 45 * kMB << 100 * kMB << 2000
                                  << "45% \u00B7 22.5 MB/s \u00B7 3 s left";
    // 99.9 percent is cut to 99, not rounded to 100, while the 0.001 s left becomes a full second.
    QTest::newRow("left time rounds up, never 0 s while working")
        << 999 * kMB / 10 << 100 * kMB << 1000 << "99% \u00B7 99.9 MB/s \u00B7 1 s left";
    // 39'750 MB at 250 MB/s take 159 s, which is 2 min 39 s. The share done, 0.6 percent, shows as
    // 0.
    QTest::newRow("minutes, fast disk without decimals")
        << 250 * kMB << 40'000 * kMB << 1000 << "0% \u00B7 250 MB/s \u00B7 2 min 39 s left";
    // 3'999 s are 1 h 6 min 39 s; from an hour up the seconds are dropped.
    QTest::newRow("hours") << 1 * kMB << 4'000 * kMB << 1000
                           << "0% \u00B7 1.0 MB/s \u00B7 1 h 6 min left";
    QTest::newRow("finished: no time left shown")
        << 100 * kMB << 100 * kMB << 4000 << "100% \u00B7 25.0 MB/s";
    // The excess is cut off before the speed is worked out: 100 MB in 4 s give 25.0 MB/s, where
    // 120 MB would give 30.0.
    QTest::newRow("overshoot counts as finished")
        << 120 * kMB << 100 * kMB << 4000 << "100% \u00B7 25.0 MB/s";
    QTest::newRow("empty file: nothing to say") << 0ull << 0ull << 100 << "";
}

void ProgressWindowTest::figures() {
    QFETCH(quint64, done);
    QFETCH(quint64, total);
    QFETCH(int, elapsed_ms);
    QFETCH(QString, text);
    QCOMPARE(progress_text(done, total, std::chrono::milliseconds(elapsed_ms)), text);
}

void ProgressWindowTest::batch_and_cancel_texts_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("lone file") << 1 << 1 << "File 1 of 1"
                               << "Cancel stops this file.";
    // Positions count from 1, so the files after this one are count minus position: 5 - 1 = 4. One
    // left and none left have wordings of their own, in the rows below.
    QTest::newRow("first of five") << 1 << 5 << "File 1 of 5"
                                   << "Cancel stops this file and the 4 after it.";
    QTest::newRow("next to last") << 4 << 5 << "File 4 of 5"
                                  << "Cancel stops this file and the one after it.";
    QTest::newRow("last") << 5 << 5 << "File 5 of 5"
                          << "Cancel stops this file.";
}

void ProgressWindowTest::batch_and_cancel_texts() {
    QFETCH(int, position);
    QFETCH(int, count);
    QFETCH(QString, batch);
    QFETCH(QString, cancel);
    ProgressWindow window(nullptr, QStringLiteral("Encrypting a.txt"), {position, count});
    QCOMPARE(label_text(window, "progress_batch"), batch);
    QCOMPARE(label_text(window, "progress_cancel_note"), cancel);
}

void ProgressWindowTest::long_name_keeps_its_start_and_extension() {
    const QString path =
        QStringLiteral("/home/me/Quarterly financial report 2026 - final version (signed).pdf");
    ProgressWindow window(
        nullptr,
        JobText(QStringLiteral("Encrypting Quarterly financial report 2026 - final version "
                               "(signed).pdf"),
                path));
    auto* text = window.findChild<QLabel*>(QStringLiteral("progress_text"));
    QVERIFY2(text->text().startsWith(QStringLiteral("Encrypting Quarterly")),
             qPrintable(text->text()));
    QVERIFY2(text->text().endsWith(QStringLiteral("(signed).pdf")), qPrintable(text->text()));
    // The uncut text would pass both checks above; only the ellipsis proves that something was
    // taken out.
    QVERIFY(text->text().contains(QChar(0x2026)));  // the cut, in the middle
    QVERIFY(text->fontMetrics().horizontalAdvance(text->text()) <= text->width());
    QCOMPARE(text->toolTip(), path);
}

void ProgressWindowTest::window_measures_on_its_clock() {
    // An hour past the clock's zero, so a window that measured from zero instead of from its own
    // construction would show far lower speeds.
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    // Captured by reference: adding to now moves the window's clock without any waiting.
    ProgressWindow window(nullptr, QStringLiteral("Decrypting big.iso.enc"), {2, 3},
                          [&now] { return now; });
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progress_bar"));
    QCOMPARE(bar->maximum(), 0);  // busy until the first report

    now += 4s;
    // 100 MB in 4 s are 25 MB/s, and the other 400 MB need 16 s.
    window.set_progress(100 * kMB, 500 * kMB);
    QCOMPARE(label_text(window, "progress_figures"),
             QStringLiteral("20% \u00B7 25.0 MB/s \u00B7 16 s left"));
    // A fifth of the bar, whatever scale it counts in.
    QCOMPARE(bar->value() * 5, bar->maximum());

    now += 6s;
    // The speed is the average since the start: 400 MB in 10 s make 40 MB/s, not the 50 of the
    // last 6 s. The remaining 100 MB take 2.5 s, shown as 3.
    window.set_progress(400 * kMB, 500 * kMB);
    QCOMPARE(label_text(window, "progress_figures"),
             QStringLiteral("80% \u00B7 40.0 MB/s \u00B7 3 s left"));
    QCOMPARE(label_text(window, "progress_text"), QStringLiteral("Decrypting big.iso.enc"));
    QCOMPARE(label_text(window, "progress_batch"), QStringLiteral("File 2 of 3"));
    // A picture to look at; no check reads it.
    window.grab().save(QCoreApplication::applicationDirPath() + "/progress_window.png");
}

// The names passed in hold the real right-to-left override character, which would make the end of
// this one read as "exe.pdf". The label and the tool tip must both spell it out as a backslash, a
// u and four digits.
void ProgressWindowTest::name_that_reads_as_another_is_shown_escaped() {
    ProgressWindow window(nullptr, JobText(QStringLiteral("Encrypting invoice_\u202Efdp.exe"),
                                           QStringLiteral("/home/me/invoice_\u202Efdp.exe")));
    auto* text = window.findChild<QLabel*>(QStringLiteral("progress_text"));
    QCOMPARE(text->text(), QStringLiteral("Encrypting invoice_\\u202Efdp.exe"));
    QCOMPARE(text->toolTip(), QStringLiteral("/home/me/invoice_\\u202Efdp.exe"));
}

void ProgressWindowTest::job_shows_its_place_in_the_batch_once() {
    JobsOverAWindow over;
    QWidget& window = over.window;
    FileJob& jobs = over.jobs;
    QStringList seen;
    // On a busy machine the window may still be up at the next tick after its Cancel: each
    // window is read and cancelled once.
    QPointer<ProgressWindow> cancelled;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        auto* progress = window.findChild<ProgressWindow*>();
        if (progress == nullptr || !progress->isVisible() || progress == cancelled) return;
        // A QPointer turns null when its window is deleted, so the second job's window is told
        // apart even if it gets the same address.
        cancelled = progress;
        seen << label_text(*progress, "progress_batch");
        QTest::mouseClick(progress->findChild<QPushButton*>("cancel_button"), Qt::LeftButton);
    });
    watch.start(20);
    const auto slow_work = [](const ProgressFn& progress) {
        for (int step = 0; step < 500; ++step) {  // gives up on its own after 5 s
            // A false from progress means Cancel was pressed. The work passes it on as its own
            // result, so a job that was not cancelled returns true and fails the test.
            if (!progress(static_cast<std::uint64_t>(step), 500)) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    };

    QVERIFY(!jobs.run(JobText(QStringLiteral("third"), {}, {3, 7}), slow_work));
    // A plain string carries no place and counts as 1 of 1. Nothing may linger from the job
    // before: a leftover cancel would stop this one at its first step, before its window could be
    // read.
    QVERIFY(!jobs.run(QStringLiteral("alone"), slow_work));

    QCOMPARE(seen, (QStringList{QStringLiteral("File 3 of 7"), QStringLiteral("File 1 of 1")}));
}

void ProgressWindowTest::reading_back_is_a_stage_of_its_own_with_its_cancel() {
    JobsOverAWindow over;
    QWidget& window = over.window;
    FileJob& jobs = over.jobs;
    QString seen;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        auto* progress = window.findChild<ProgressWindow*>();
        if (progress == nullptr || !progress->isVisible() || !seen.isEmpty()) return;
        const QString text = label_text(*progress, "progress_text");
        // A tick that still finds the first stage's text leaves Cancel alone, so the click can
        // only fall in the second stage.
        if (!text.startsWith(QStringLiteral("Verifying"))) return;
        seen = text;
        QTest::mouseClick(progress->findChild<QPushButton*>("cancel_button"), Qt::LeftButton);
    });
    watch.start(20);
    bool cancelled_while_verifying = false;
    const auto work = [&](const ProgressFn& progress) {
        for (int step = 0; step < 500; ++step) {  // gives up on its own after 5 s
            // Called from the work itself, on its own thread, while the interface thread waits in
            // run.
            if (step == 10) jobs.enter_verifying();
            if (!progress(static_cast<std::uint64_t>(step), 500)) {
                // True only if the cancel reached the work after the stage changed. It is read
                // once run has returned, when the work no longer writes to it.
                cancelled_while_verifying = step >= 10;
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    };
    // The fourth argument is the text shown from enter_verifying on.
    QVERIFY(!jobs.run(
        JobText(QStringLiteral("Encrypting a.txt"), {}, {}, QStringLiteral("Verifying a.txt")),
        work));
    QCOMPARE(seen, QStringLiteral("Verifying a.txt"));
    QVERIFY(cancelled_while_verifying);
}

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"
