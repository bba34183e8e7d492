#pragma once
// The start steps before the window: settle the working folder and where the logo is read.

#include <memory>

#include "core/base/result.h"
#include "ui/window/app_location.h"
#include "ui/window/cloaker_app.h"

namespace cloakwing {

// Packaged, makes the per-user working folder and enters it; unpackaged, stays where the
// program was started. Either way says where the icon and the banner come from.
Result<AppSetup> enter_working_folder(const AppLocation& location);

// Qt's file chooser writes the folders it showed into the user's settings as it closes, and
// has no switch against that; the program keeps no settings, so the user's settings of the
// toolkit are moved where nothing can be written. Before any settings are opened.
void keep_no_settings();

// Every start step of the program up to the built, not yet shown, main window: the folders
// from the program's place, then the window with real boxes and file chooser.
Result<std::unique_ptr<CloakerApp>> start_main_window();

// Reports a start-up failure on standard error and in an error box (started from a menu or a
// file manager, no one sees standard error), and returns the exit status for it.
int start_failed(const Failure& failure, Prompter& prompter);
int start_failed(const Failure& failure);

}  // namespace cloakwing
