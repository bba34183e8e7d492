// Cloakwing: settle the working folder, build the main window, run until it is closed.

#include <QApplication>
#include <QStandardPaths>
#include <memory>

#include "app_location.h"
#include "cloaker_app.h"
#include "prompter.h"
#include "startup.h"

int main(int argc, char* argv[]) {
    // The program takes no arguments: Qt sees only the program's name, so no option on the
    // command line can change what it does.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication application(qt_argc, argv);

    const auto location =
        cloakwing::locate_app(QCoreApplication::applicationDirPath(),
                              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    auto setup = cloakwing::enter_working_folder(location);
    if (!setup) return cloakwing::start_failed(setup.failure());

    auto window =
        cloakwing::CloakerApp::create(setup.value(), std::make_unique<cloakwing::DialogPrompter>());
    if (!window) return cloakwing::start_failed(window.failure());
    window.value()->show();
    return application.exec();
}
