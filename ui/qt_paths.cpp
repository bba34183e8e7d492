#include "ui/qt_paths.h"

#include <QDir>

#include "core/files/file_names.h"

namespace cloakwing {

std::filesystem::path to_path(const QString& text) {
    const QByteArray utf8 = QDir::toNativeSeparators(text).toUtf8();
    return path_from_utf8(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString to_qstring(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()),
                             static_cast<qsizetype>(utf8.size()));
}

PathList to_paths(const QStringList& texts) {
    PathList converted;
    converted.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts) converted.push_back(to_path(text));
    return converted;
}

}  // namespace cloakwing
