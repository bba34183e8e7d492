#include "ui/dialogs/dialog_cascade.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace cloakwing {
namespace {

constexpr int kGap = 8;
// Columns beside the first stand this far apart: far enough that the older column shows a
// strip of every dialog, close enough that a small screen still holds a few hundred places.
constexpr int kColumnShift = 2 * kCascadeStep;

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

// One column from `top` down to the bottom of `corners`: by a step down and right while the
// screen has room for that, else, when it has little room to the right, by steps straight
// down. A place some column already has is not added again.
void add_column(std::vector<QPoint>& places, QSet<QPoint>& added, QPoint top,
                const QRect& corners) {
    const int down = std::max(0, corners.bottom() - top.y()) / kCascadeStep;
    const int right = std::max(0, corners.right() - top.x()) / kCascadeStep;
    const bool diagonal = 2 * std::min(down, right) >= down;
    const QPoint step(diagonal ? kCascadeStep : 0, kCascadeStep);
    for (int row = 0; row <= (diagonal ? std::min(down, right) : down); ++row) {
        const QPoint place = top + row * step;
        if (!added.contains(place)) {
            added.insert(place);
            places.push_back(place);
        }
    }
}

}  // namespace

std::vector<QPoint> cascade_places(const CascadeArea& area, QSize contents) {
    const QSize dialog = contents.grownBy(area.frame);
    const QPoint first = first_position(area, dialog);
    // Where a dialog's top-left corner may go with the whole dialog on the screen.
    const QRect corners(area.screen.topLeft(),
                        QPoint(std::max(first.x(), area.screen.right() + 1 - dialog.width()),
                               std::max(first.y(), area.screen.bottom() + 1 - dialog.height())));
    std::vector<QPoint> places;
    QSet<QPoint> added;
    // Columns level with the first place, then, for when those run out, from the screen's top.
    for (const int top : {first.y(), corners.top()}) {
        for (int x = first.x(); x <= corners.right(); x += kColumnShift) {
            add_column(places, added, {x, top}, corners);
        }
        for (int x = first.x() - kColumnShift; x >= corners.left(); x -= kColumnShift) {
            add_column(places, added, {x, top}, corners);
        }
    }
    return places;
}

QPoint cascade_position(const CascadeArea& area, QSize contents, const std::vector<QPoint>& taken,
                        QPoint pointer) {
    QHash<QPoint, int> dialogs_at;
    for (const QPoint& place : taken) ++dialogs_at[place];
    const std::vector<QPoint> places = cascade_places(area, contents);
    const QSize dialog = contents.grownBy(area.frame);
    QPoint least_taken = places.front();
    int fewest = std::numeric_limits<int>::max();
    for (const QPoint& place : places) {
        if (QRect(place, dialog).contains(pointer)) continue;
        const int count = dialogs_at.value(place);
        if (count == 0) return place;
        if (count < fewest) {
            fewest = count;
            least_taken = place;
        }
    }
    return least_taken;
}

}  // namespace cloakwing
