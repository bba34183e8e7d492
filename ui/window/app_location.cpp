#include "ui/window/app_location.h"

#include <QDir>
#include <QFileInfo>

namespace cloakwing {

namespace {

QString working_folder_in(const QString& documents_folder) {
    return QDir::cleanPath(documents_folder + QStringLiteral("/Cloakwing"));
}

AppLocation unpackaged(const QString& program_folder) {
    return {false, QDir::cleanPath(program_folder), QString()};
}

}  // namespace

AppLocation locate_unix_app(const QString& program_folder, const QString& documents_folder) {
    const QString program = QDir::cleanPath(program_folder);
    const QDir folder(program);
    QDir parent(program);
    const bool has_parent = parent.cdUp();

    if (has_parent && folder.dirName() == QLatin1String("MacOS") &&
        parent.dirName() == QLatin1String("Contents")) {
        return {true, parent.filePath(QStringLiteral("Resources")),
                working_folder_in(documents_folder)};
    }
    if (has_parent && folder.dirName() == QLatin1String("bin")) {
        const QString shared = parent.filePath(QStringLiteral("share/cloakwing"));
        if (QFileInfo(shared + QLatin1Char('/') + QLatin1String(kLogoFileName)).isFile()) {
            return {true, shared, working_folder_in(documents_folder)};
        }
    }
    return unpackaged(program);
}

AppLocation locate_windows_app(const QString& program_folder, const QString& documents_folder) {
    const QDir folder(QDir::cleanPath(program_folder));
    if (QFileInfo(folder.filePath(QLatin1String(kPackagedMarkFileName))).isFile()) {
        return {true, folder.path(), working_folder_in(documents_folder)};
    }
    return unpackaged(program_folder);
}

}  // namespace cloakwing
