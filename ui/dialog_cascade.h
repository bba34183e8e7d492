#pragma once
// Where the next delete-or-hide dialog opens. Several can stand open at once; each new one
// steps down and right from the one before, so every one keeps a visible edge to reach it
// by, and they open beside the main window rather than over the drop zone.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace cloakwing {

struct CascadeArea {
    QRect screen;      // the available part of the main window's screen
    QRect window;      // the main window's frame
    QRect keep_clear;  // the drop zone, on the screen
};

inline constexpr int kCascadeStep = 28;

// Top-left corner of the dialog in cascade `slot` (0 for the first open dialog). Slots that
// would run off the screen start over from the top.
QPoint cascade_position(const CascadeArea& area, QSize dialog, int slot);

}  // namespace cloakwing
