// POSIX names are bytes: the URL's escapes are undone to the bytes they stand for, where
// QUrl::toLocalFile would read them as UTF-8 and lose what is not.

#include <QByteArray>
#include <string>

#include "ui/qt_paths.h"

namespace cloakwing {

std::filesystem::path path_of_url(const QUrl& url) {
    QByteArray bytes;
    if (!url.host().isEmpty()) bytes = "//" + url.host(QUrl::FullyEncoded).toLatin1();
    bytes += QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace cloakwing
