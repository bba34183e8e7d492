#include "ui/window/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

#include "ui/dialogs/prompter.h"
#include "ui/qt_paths.h"

namespace cloakwing {

Result<AppSetup> enter_working_folder(const AppLocation& location) {
    const QString logo_in_resources =
        QDir(location.resource_folder).filePath(QLatin1String(kLogoFileName));
    if (location.packaged) {
        if (!QDir().mkpath(location.working_folder) || !QDir::setCurrent(location.working_folder)) {
            return Failure::io("cannot use the folder " + location.working_folder.toStdString());
        }
        return AppSetup{to_path(location.working_folder), logo_in_resources, logo_in_resources};
    }
    // The banner goes by its bare name, so it is looked for where the program was started.
    return AppSetup{to_path(QDir::currentPath()), logo_in_resources,
                    QString::fromLatin1(kLogoFileName)};
}

void keep_no_settings() {
    // No folder can be made inside /dev/null, not even by root, so every write fails and
    // nothing lands in the home folder. Where the settings are the registry (Windows) or
    // the system's preferences (macOS), this does not reach them.
    const QString nowhere = QStringLiteral("/dev/null/cloakwing-keeps-no-settings");
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
    }
}

Result<std::unique_ptr<CloakerApp>> start_main_window() {
    keep_no_settings();
    const auto location =
        locate_app(QCoreApplication::applicationDirPath(),
                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    auto setup = enter_working_folder(location);
    if (!setup) return setup.failure();
    return CloakerApp::create(setup.value(), std::make_unique<DialogPrompter>());
}

int start_failed(const Failure& failure, Prompter& prompter) {
    std::fprintf(stderr, "Cloakwing cannot start: %s\n", failure.text.c_str());
    // The reason may name a folder, and a folder's name may hold anything.
    prompter.show_message(nullptr, Prompter::Kind::error, QStringLiteral("Cloakwing cannot start"),
                          QStringLiteral("Cloakwing cannot start:\n") +
                              shown_text(QString::fromStdString(failure.text)));
    return 1;
}

int start_failed(const Failure& failure) {
    DialogPrompter prompter;
    return start_failed(failure, prompter);
}

}  // namespace cloakwing
