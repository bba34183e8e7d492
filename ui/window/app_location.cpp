#include "ui/window/app_location.h"

#include <QDir>
#include <QFileInfo>

namespace cloakwing {

AppLocation locate_app(const QString& program_folder, const QString& documents_folder) {
    const QString program = QDir::cleanPath(program_folder);
    const QDir folder(program);
    QDir parent(program);
    const bool has_parent = parent.cdUp();
    const QString working = QDir::cleanPath(documents_folder + QStringLiteral("/Cloakwing"));

    if (has_parent && folder.dirName() == QLatin1String("MacOS") &&
        parent.dirName() == QLatin1String("Contents")) {
        return {true, parent.filePath(QStringLiteral("Resources")), working};
    }
    if (has_parent && folder.dirName() == QLatin1String("bin")) {
        const QString shared = parent.filePath(QStringLiteral("share/cloakwing"));
        if (QFileInfo(shared + QLatin1Char('/') + QLatin1String(kLogoFileName)).isFile()) {
            return {true, shared, working};
        }
    }
    return {false, program, QString()};
}

}  // namespace cloakwing
