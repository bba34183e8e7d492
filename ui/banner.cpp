#include "banner.h"

#include <QImage>
#include <QImageReader>

namespace cloakwing {

QSize banner_size(int reported_window_width, QSize image_size) {
    const int width =
        reported_window_width > 1 ? static_cast<int>(0.35 * reported_window_width) : 200;
    const double scale = static_cast<double>(width) / image_size.width();
    return {width, static_cast<int>(image_size.height() * scale)};
}

Result<QPixmap> load_banner(const QString& path, int reported_window_width) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        return Failure::io(QStringLiteral("%1: %2").arg(path, reader.errorString()).toStdString());
    }
    image.convertTo(QImage::Format_RGBA8888);
    const QSize size = banner_size(reported_window_width, image.size());
    if (size.isEmpty()) {
        return Failure::io(
            QStringLiteral("%1: image too small for a banner").arg(path).toStdString());
    }
    return QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace cloakwing
