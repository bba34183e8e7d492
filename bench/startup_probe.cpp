// Starts the window program's way (same start steps, same window) and times it up to the first
// painted frame, phase by phase. The program itself prints nothing of this.
// Usage: cloakwing-startup-probe LAUNCH_NS, where LAUNCH_NS is the wall-clock time in
// nanoseconds since the epoch taken just before the process was started (`date +%s%N`).

#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ui/window/cloaker_app.h"
#include "ui/window/startup.h"

namespace {

using Clock = std::chrono::system_clock;

// Processor time used so far, which a busy machine inflates far less than wall time.
double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Notes when the window's first paint has been flushed to the screen, then ends the loop.
class FirstFrame final : public QObject {
  public:
    Clock::time_point painted;
    double cpu_used = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Runs once this paint and the flush that follows it are done.
            QTimer::singleShot(0, [this] {
                painted = Clock::now();
                cpu_used = cpu_ms();
                QCoreApplication::quit();
            });
        }
        return false;
    }

  private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    const auto entered = Clock::now();
    const double cpu_entered = cpu_ms();
    if (argc != 2) {
        std::fprintf(stderr, "usage: cloakwing-startup-probe LAUNCH_NS\n");
        return 2;
    }
    const Clock::time_point launched{std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(std::strtoll(argv[1], nullptr, 10)))};

    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    const auto application_made = Clock::now();
    const double cpu_application = cpu_ms();

    auto window = cloakwing::start_main_window();
    if (!window) return cloakwing::start_failed(window.failure());
    const auto window_made = Clock::now();
    const double cpu_window = cpu_ms();

    FirstFrame first_frame;
    window.value()->installEventFilter(&first_frame);
    window.value()->show();
    application.exec();

    // Wall time, which a busy machine stretches, then processor time, which it barely does.
    std::printf("loading and linking  %7.1f ms\n", ms_between(launched, entered));
    std::printf("QApplication         %7.1f ms\n", ms_between(entered, application_made));
    std::printf("folders and window   %7.1f ms\n", ms_between(application_made, window_made));
    std::printf("show to first frame  %7.1f ms\n", ms_between(window_made, first_frame.painted));
    std::printf("total                %7.1f ms\n", ms_between(launched, first_frame.painted));
    std::printf("cpu: loading         %7.1f ms\n", cpu_entered);
    std::printf("cpu: QApplication    %7.1f ms\n", cpu_application - cpu_entered);
    std::printf("cpu: window          %7.1f ms\n", cpu_window - cpu_application);
    std::printf("cpu: first frame     %7.1f ms\n", first_frame.cpu_used - cpu_window);
    std::printf("cpu: total           %7.1f ms\n", first_frame.cpu_used);
    return 0;
}
