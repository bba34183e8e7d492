// Cloakwing: settle the working folder, build the main window, run until it is closed.

#include <QApplication>

#include "ui/window/cloaker_app.h"
#include "core/process_safety.h"
#include "ui/window/startup.h"

int main(int argc, char* argv[]) {
    cloakwing::protect_process();
    // The program takes no arguments: Qt sees only the program's name, so no option on the
    // command line can change what it does.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication application(qt_argc, argv);

    auto window = cloakwing::start_main_window();
    if (!window) return cloakwing::start_failed(window.failure());
    window.value()->show();
    return application.exec();
}
