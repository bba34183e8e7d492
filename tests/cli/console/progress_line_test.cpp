// The progress line against a clock of the test's own and a one-line terminal.

#include "cli/console/progress_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace cloakwing::cli {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressLine::Clock;

constexpr std::uint64_t kMiB = 1024 * 1024;

// What a terminal line shows after the writes: "\r" goes back to its start, "\033[K" clears
// from the cursor on, and everything else overwrites where the cursor is.
struct TerminalLine {
    std::string cells;
    std::size_t cursor = 0;
    int writes = 0;

    void write(std::string_view text) {
        ++writes;
        for (; !text.empty(); text.remove_prefix(1)) {
            const char c = text.front();
            if (c == '\r') {
                cursor = 0;
                continue;
            }
            if (text.starts_with("\033[K")) {
                cells.resize(cursor);
                text.remove_prefix(2);
                continue;
            }
            if (cursor < cells.size()) {
                cells[cursor] = c;
            } else {
                cells.push_back(c);
            }
            ++cursor;
        }
    }
    std::string shown() const { return cells.substr(0, cells.find_last_not_of(' ') + 1); }
};

class ProgressLineTest : public ::testing::Test {
  protected:
    ProgressLine make(std::string label, int columns = 80) {
        return ProgressLine(
            std::move(label), start_, [this](std::string_view text) { terminal_.write(text); },
            columns);
    }

    Clock::time_point start_ = Clock::now();
    TerminalLine terminal_;
};

TEST_F(ProgressLineTest, StaysAwayFromShortWork) {
    auto line = make("notes.txt");
    for (auto t = 0ms; t < 1000ms; t += 10ms)
        line.update(t.count() * kMiB, 2000 * kMiB, start_ + t);
    line.erase();
    EXPECT_EQ(terminal_.writes, 0);
}

TEST_F(ProgressLineTest, ShowsDoneTotalAndSpeedThenLeavesAnEmptyLine) {
    auto line = make("report.iso");
    const std::uint64_t total = 1288490189;  // 1.2 GiB
    line.update(0, total, start_ + 50ms);    // the key derivation came first
    line.update(static_cast<std::uint64_t>(370.6 * kMiB), total, start_ + 2050ms);
    EXPECT_EQ(terminal_.shown(), "report.iso  370.6 MiB / 1.2 GiB  185.3 MiB/s");

    line.erase();
    EXPECT_EQ(terminal_.shown(), "");
    EXPECT_EQ(terminal_.cursor, 0u);  // what comes next starts the line
}

TEST_F(ProgressLineTest, RedrawsOnlyAFewTimesASecond) {
    auto line = make("report.iso");
    for (auto t = 1000ms; t < 3000ms; t += 5ms)
        line.update(t.count() * kMiB, 5000 * kMiB, start_ + t);
    EXPECT_GE(terminal_.writes, 2);
    EXPECT_LE(terminal_.writes, 9);
}

TEST_F(ProgressLineTest, AShorterLineLeavesNothingOfTheLongerOneBehind) {
    auto line = make("report.iso");
    line.update(0, 5000 * kMiB, start_);
    line.update(4000 * kMiB, 5000 * kMiB, start_ + 1s);  // 3.9 GiB/s
    line.update(4000 * kMiB, 5000 * kMiB, start_ + 100s);
    EXPECT_EQ(terminal_.shown(), "report.iso  3.9 GiB / 4.9 GiB  40.0 MiB/s");
}

TEST_F(ProgressLineTest, ALongNameIsCutToFitTheTerminal) {
    auto line = make("a-very-long-file-name-that-goes-on-and-on.iso", 50);
    line.update(0, 100 * kMiB, start_);
    line.update(50 * kMiB, 100 * kMiB, start_ + 2s);
    const std::string shown = terminal_.shown();
    EXPECT_EQ(shown.size(), 49u) << shown;  // the last column would make it wrap
    EXPECT_TRUE(shown.starts_with("a-very-long-")) << shown;
    EXPECT_TRUE(shown.ends_with("...  50.0 MiB / 100.0 MiB  25.0 MiB/s")) << shown;
}

TEST_F(ProgressLineTest, ControlCharactersInTheNameAreNotSentToTheTerminal) {
    auto line = make("evil\033[2J\nname");
    line.update(0, 100 * kMiB, start_);
    line.update(50 * kMiB, 100 * kMiB, start_ + 2s);
    EXPECT_TRUE(terminal_.shown().starts_with("evil?[2J?name  ")) << terminal_.shown();
}

TEST(FormatSize, PicksTheUnitAfterRounding) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {kMiB - 1, "1.0 MiB"},  // not "1024.0 KiB"
        {1023 * kMiB + 1000 * 1024, "1.0 GiB"},
        {1288490189, "1.2 GiB"},
        {UINT64_MAX, "16.0 EiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace cloakwing::cli
