#include "cli/console/progress_line.h"

#include <array>
#include <cstdio>
#include <utility>

#include "cli/console/terminal.h"

namespace cloakwing::cli {
namespace {

// Characters as the terminal shows them, near enough: every code point counts as one.
std::size_t width_of(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

// The longest start of `text` that is at most `width` wide, cut between code points.
std::string_view first_columns(std::string_view text, std::size_t width) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == width) return text.substr(0, i);
        ++seen;
    }
    return text;
}

std::string with_one_decimal(double value, std::string_view unit) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %.*s", value, static_cast<int>(unit.size()),
                  unit.data());
    return text;
}

}  // namespace

std::string format_size(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr std::array<std::string_view, 6> kUnits = {"KiB", "MiB", "GiB",
                                                               "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Compare what will be printed, so that 1023.96 MiB shows as "1.0 GiB", not "1024.0 MiB".
    while (value >= 1023.95 && unit + 1 < kUnits.size()) {
        value /= 1024;
        ++unit;
    }
    return with_one_decimal(value, kUnits[unit]);
}

ProgressLine::ProgressLine(std::string label, Clock::time_point start, Write write, int columns)
    : label_(std::move(label)), start_(start), write_(std::move(write)), columns_(columns) {
    // A file name may hold control characters; on a terminal they would act, not show.
    for (char& c : label_) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
}

void ProgressLine::update(std::uint64_t done, std::uint64_t total, Clock::time_point now) {
    if (!have_first_) {
        have_first_ = true;
        first_time_ = now;
        first_done_ = done;
    }
    if (now - start_ < kQuietFor) return;
    if (shown_ && now - last_draw_ < kRedrawEvery) return;
    last_draw_ = now;

    std::string numbers = "  " + format_size(done) + " / " + format_size(total);
    const std::chrono::duration<double> elapsed = now - first_time_;
    if (elapsed.count() > 0 && done >= first_done_) {
        const double speed = static_cast<double>(done - first_done_) / elapsed.count();
        numbers += "  " + format_size(static_cast<std::uint64_t>(speed)) + "/s";
    }
    // The last column stays free: writing into it makes some terminals wrap at once.
    const std::size_t room = columns_ > 1 ? static_cast<std::size_t>(columns_ - 1) : 0;
    const std::size_t numbers_width = width_of(numbers);
    std::string text;
    if (numbers_width < room) {
        const std::size_t label_room = room - numbers_width;
        if (width_of(label_) <= label_room) {
            text = label_;
        } else if (label_room > 3) {
            text = std::string(first_columns(label_, label_room - 3)) + "...";
        }
        text += numbers;
    } else {
        text = std::string(first_columns(numbers.substr(2), room));
    }
    draw(text);
}

// "\033[K" clears to the end of the line: what a longer earlier line left, and the "^C" a
// terminal echoes when Ctrl-C is pressed.
void ProgressLine::draw(const std::string& text) {
    write_("\r" + text + "\033[K");
    shown_ = true;
}

void ProgressLine::erase() {
    if (!shown_) return;
    write_("\r\033[K");
    shown_ = false;
}

std::unique_ptr<ProgressLine> progress_on_stderr(std::string label) {
    const std::optional<int> columns = stderr_terminal_columns();
    if (!columns) return nullptr;
    auto write = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    };
    return std::make_unique<ProgressLine>(std::move(label), ProgressLine::Clock::now(), write,
                                          *columns);
}

}  // namespace cloakwing::cli
