#include "ui/qt_paths.h"

#include <QDir>

#include "core/files/file_names.h"
#include "core/files/shown_name.h"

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

QString shown_text(const QString& text) {
    const std::string utf8 = printable(text.toStdString());
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Through QString first: a byte that is no UTF-8 is a replacement sign on screen, as
// everywhere else in the window; only the console line shows it as its escape.
QString shown_path(const std::filesystem::path& path) {
    return shown_text(QDir::toNativeSeparators(to_qstring(path)));
}

QString shown_name(const std::filesystem::path& path) {
    return shown_text(to_qstring(path.filename()));
}

}  // namespace cloakwing
