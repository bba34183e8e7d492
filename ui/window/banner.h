#pragma once
// The logo banner over the tabs.

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "core/base/result.h"

namespace cloakwing {

// The largest size in the image's aspect that fits kBannerMaxWidth x kBannerMaxHeight,
// truncated to whole pixels.
QSize banner_size(QSize image_size);

// The logo at `path` scaled to banner_size, or the reason it could not be made. It is drawn
// from the image at `device_pixel_ratio` times that size, so it stays sharp on scaled screens.
Result<QPixmap> load_banner(const QString& path, qreal device_pixel_ratio);
// The same from an image already read from `path`.
Result<QPixmap> banner_from_image(QImage image, const QString& path, qreal device_pixel_ratio);

}  // namespace cloakwing
