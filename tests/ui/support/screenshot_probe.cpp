// Looks at a screenshot of the main window and says whether it is drawn right.
// Usage: screenshot_probe CHECK SHOT.png LEFT TOP SCALE
//   pane    the tab pane ends inside the window, clear of its bottom edge and of the banner
//   sharp   the banner's edges are as steep as the screen can draw them, not smeared over
//           two pixels as when a smaller image is enlarged
// Prints what it measured; exits 1 when the check fails, 2 on bad use.

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/window/window_layout.h"

namespace {

using cloakwing::kBannerBandHeight;
using cloakwing::kTabsBottomMargin;
using cloakwing::kWindowHeight;
using cloakwing::kWindowWidth;

const QRgb kPaneColour = qRgb(0xDB, 0xDB, 0xDB);
// A row counts as pane when most of the pane's width shows its colour.
constexpr double kPaneRowShare = 0.5;
// Enlarged from a smaller image, the logo's edges are smeared over two pixels and no step
// between neighbours comes near this (about 85 of 255 at 2x); drawn at the screen's
// resolution, the steepest is about 170.
constexpr int kSharpStep = 128;

int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 2;
}

double pane_share(const QImage& shot, const QRect& window, int y) {
    int pane = 0;
    for (int x = window.left(); x <= window.right(); ++x) {
        if ((shot.pixel(x, y) & RGB_MASK) == (kPaneColour & RGB_MASK)) ++pane;
    }
    return static_cast<double>(pane) / window.width();
}

int check_pane(const QImage& shot, const QRect& window, int scale) {
    // The lowest row that shows the pane.
    int last = -1;
    for (int y = window.top(); y <= window.bottom(); ++y) {
        if (pane_share(shot, window, y) > kPaneRowShare) last = y;
    }
    int first = -1;
    for (int y = window.top(); y <= window.bottom() && first < 0; ++y) {
        if (pane_share(shot, window, y) > kPaneRowShare) first = y;
    }
    std::printf("pane rows %d..%d of window rows %d..%d\n", first - window.top(),
                last - window.top(), 0, window.height() - 1);
    if (last < 0) return std::puts("no pane found"), 1;
    const int room_below = window.bottom() - last;
    if (room_below < kTabsBottomMargin * scale / 2) return std::puts("pane runs to the edge"), 1;
    if (first - window.top() < (kBannerBandHeight - 20) * scale)
        return std::puts("pane reaches into the banner"), 1;
    return 0;
}

// The largest brightness step between two neighbouring pixels of the banner, across or down.
int steepest_step(const QImage& shot, const QRect& band) {
    int steepest = 0;
    for (int y = band.top(); y < band.bottom(); ++y) {
        for (int x = band.left(); x < band.right(); ++x) {
            const int here = qGray(shot.pixel(x, y));
            steepest = std::max({steepest, std::abs(qGray(shot.pixel(x + 1, y)) - here),
                                 std::abs(qGray(shot.pixel(x, y + 1)) - here)});
        }
    }
    return steepest;
}

int check_sharp(const QImage& shot, const QRect& window, int scale) {
    const QRect band(window.left(), window.top(), window.width(), kBannerBandHeight * scale);
    const int steepest = steepest_step(shot, band);
    std::printf("banner: steepest step between neighbouring pixels %d of 255\n", steepest);
    if (steepest < kSharpStep) return std::puts("banner is blurred, blown up"), 1;
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 6) return fail("usage: screenshot_probe pane|sharp SHOT.png LEFT TOP SCALE");
    const QImage shot(QString::fromLocal8Bit(argv[2]));
    if (shot.isNull()) return fail("cannot read the screenshot");
    const int scale = std::atoi(argv[5]);
    const QRect window(std::atoi(argv[3]), std::atoi(argv[4]), kWindowWidth * scale,
                       kWindowHeight * scale);
    if (!shot.rect().contains(window)) return fail("the window is not wholly on the screenshot");
    if (std::strcmp(argv[1], "pane") == 0) return check_pane(shot, window, scale);
    if (std::strcmp(argv[1], "sharp") == 0) return check_sharp(shot, window, scale);
    return fail("unknown check");
}
