#pragma once
// Where the main window's parts sit in its fixed 620x520: the banner in a band across the
// top, the tab pane below it, wholly inside the window.

#include <QRect>
#include <QSize>

namespace cloakwing {

inline constexpr int kWindowWidth = 620;
inline constexpr int kWindowHeight = 520;

// The banner takes 35 % of the window's width at most, and no more height than its band.
inline constexpr int kBannerMaxWidth = kWindowWidth * 35 / 100;
inline constexpr int kBannerMaxHeight = 64;
inline constexpr int kBannerBandHeight = kBannerMaxHeight + 10;

inline constexpr int kTabsWidth = 580;
inline constexpr int kTabsBottomMargin = 10;

// Centred across the window and in the banner band.
QRect banner_geometry(QSize banner);
// Centred across the window, from under the banner band to just above the bottom edge.
QRect tabs_geometry();

}  // namespace cloakwing
