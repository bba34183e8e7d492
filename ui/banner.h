#pragma once
// The logo banner over the tabs.

#include <QPixmap>
#include <QSize>
#include <QString>

#include "result.h"

namespace cloakwing {

// 35 % of the window's width once it has one; before the window is laid out it reports a
// width of 1, and the banner is 200 pixels wide. The height follows the image, truncated.
QSize banner_size(int reported_window_width, QSize image_size);

// The logo at `path` scaled to banner_size, or the reason it could not be made.
Result<QPixmap> load_banner(const QString& path, int reported_window_width);

}  // namespace cloakwing
