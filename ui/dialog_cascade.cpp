#include "ui/dialog_cascade.h"

#include <algorithm>

namespace cloakwing {
namespace {

constexpr int kGap = 8;

bool fits(const QRect& screen, const QRect& place) { return screen.contains(place); }

// The first dialog's place: beside the window if the screen has room on either side, else
// over the window below the drop zone, else wherever on the screen stays clear of it.
QPoint first_position(const CascadeArea& area, QSize dialog) {
    const QRect right({area.window.right() + 1 + kGap, area.window.top()}, dialog);
    if (fits(area.screen, right)) return right.topLeft();
    const QRect left({area.window.left() - kGap - dialog.width(), area.window.top()}, dialog);
    if (fits(area.screen, left)) return left.topLeft();
    const QRect below(
        {area.window.right() + 1 - dialog.width(), area.keep_clear.bottom() + 1 + kGap}, dialog);
    if (fits(area.screen, below)) return below.topLeft();
    return {area.screen.right() + 1 - dialog.width(), area.screen.top()};
}

}  // namespace

QPoint cascade_position(const CascadeArea& area, QSize dialog, int slot) {
    const QPoint first = first_position(area, dialog);
    // How many steps fit before the dialog would cross the screen's right or bottom edge.
    const int room_down = area.screen.bottom() + 1 - dialog.height() - first.y();
    const int room_right = area.screen.right() + 1 - dialog.width() - first.x();
    const int steps = std::max(0, std::min(room_down, room_right) / kCascadeStep) + 1;
    const int step = slot % steps;
    return first + QPoint(step, step) * kCascadeStep;
}

}  // namespace cloakwing
