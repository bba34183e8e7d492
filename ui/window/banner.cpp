#include "ui/window/banner.h"

#include <QImage>
#include <QImageReader>
#include <cmath>

#include "ui/window/window_layout.h"

namespace cloakwing {

QSize banner_size(QSize image_size) {
    if (image_size.isEmpty()) return {};
    // In whole numbers, so a side that should come out exact is not a pixel short.
    const qint64 width = image_size.width();
    const qint64 height = image_size.height();
    if (width * kBannerMaxHeight >= height * kBannerMaxWidth) {
        return {kBannerMaxWidth, static_cast<int>(height * kBannerMaxWidth / width)};
    }
    return {static_cast<int>(width * kBannerMaxHeight / height), kBannerMaxHeight};
}

Result<QPixmap> load_banner(const QString& path, qreal device_pixel_ratio) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        return Failure::io(QStringLiteral("%1: %2").arg(path, reader.errorString()).toStdString());
    }
    return banner_from_image(std::move(image), path, device_pixel_ratio);
}

Result<QPixmap> banner_from_image(QImage image, const QString& path, qreal device_pixel_ratio) {
    const QSize size = banner_size(image.size());
    if (size.isEmpty()) {
        return Failure::io(
            QStringLiteral("%1: image too small for a banner").arg(path).toStdString());
    }
    const QSize pixels(static_cast<int>(std::lround(size.width() * device_pixel_ratio)),
                       static_cast<int>(std::lround(size.height() * device_pixel_ratio)));
    image.convertTo(QImage::Format_RGBA8888);
    QPixmap banner =
        QPixmap::fromImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    banner.setDevicePixelRatio(device_pixel_ratio);
    return banner;
}

}  // namespace cloakwing
