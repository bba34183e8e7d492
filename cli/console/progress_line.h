#pragma once
// A one-line progress indicator on a terminal: "report.iso  312.0 MiB / 1.2 GiB  185.3 MiB/s".
// It stays away for short work, is redrawn in place a few times a second, and is erased
// when the work is done, so that only the results remain on the screen.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace cloakwing::cli {

// "512 B", "1.0 KiB", "312.0 MiB", "1.2 GiB".
std::string format_size(std::uint64_t bytes);

class ProgressLine {
  public:
    using Clock = std::chrono::steady_clock;
    using Write = std::function<void(std::string_view)>;

    static constexpr Clock::duration kQuietFor = std::chrono::seconds(1);
    static constexpr Clock::duration kRedrawEvery = std::chrono::milliseconds(250);

    // `label` names the work, usually the file name; `start` is when it began. The line is
    // kept within `columns` characters so that "\r" can redraw it.
    ProgressLine(std::string label, Clock::time_point start, Write write, int columns);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { erase(); }

    void update(std::uint64_t done, std::uint64_t total, Clock::time_point now);
    void erase();

  private:
    void draw(const std::string& text);

    std::string label_;
    Clock::time_point start_;
    Write write_;
    int columns_;
    bool have_first_ = false;
    Clock::time_point first_time_{};
    std::uint64_t first_done_ = 0;
    bool shown_ = false;
    Clock::time_point last_draw_{};
};

// A progress line on standard error starting now, or none when standard error is not a
// terminal: in a log file or a pipe the redrawn line would only be clutter.
std::unique_ptr<ProgressLine> progress_on_stderr(std::string label);

}  // namespace cloakwing::cli
