#pragma once
// Where the next delete-or-hide dialog opens. Several can stand open at once; each new one
// steps down (and right, where there is room) from the one before, so every one keeps a
// visible edge to reach it by, and they open beside the main window rather than over the
// drop zone. No two open dialogs share a place, and none opens under the pointer, where a
// click meant for the one before would land on it.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace cloakwing {

struct CascadeArea {
    QRect screen;      // the available part of the main window's screen
    QRect window;      // the main window's frame
    QRect keep_clear;  // the drop zone, on the screen
    // What the window manager puts around a window (title bar, borders), as it framed the
    // main window. A dialog not yet shown has no frame to measure, yet gets the same one.
    QMargins frame = {};
};

inline constexpr int kCascadeStep = 28;

// `dialog` is the size of the dialog's contents; its frame, from `area`, is added to it.
//
// Every place of the cascade, in the order they are taken: a column of steps from the first
// place down to the screen's bottom, then more columns beside it, to the right while the
// screen has room and then to the left. Never empty.
std::vector<QPoint> cascade_places(const CascadeArea& area, QSize dialog);

// Top-left corner of the frame of a new dialog: the first place that no open
// dialog has (`taken`, their top-left corners) and whose frame does not cover `pointer`.
// Only when every place is out does it share one, the least covered.
QPoint cascade_position(const CascadeArea& area, QSize dialog, const std::vector<QPoint>& taken,
                        QPoint pointer);

}  // namespace cloakwing
