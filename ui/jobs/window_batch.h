#pragma once
// A batch as the window runs it: each file through a FileJob, off the window's thread with
// its progress window ("File 2 of 5"), each outcome shown before the next file starts, and one
// box after a Cancel so the user knows the rest of the list was not touched.

#include <QStringList>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "core/batch/batch.h"
#include "ui/dialogs/delete_check.h"

class QWidget;

namespace cloakwing {

class FileJob;
class Prompter;

// What showing a file's outcome needs of the window.
struct OutcomeView {
    QWidget* window;
    Prompter& prompter;
    // Opens the delete-or-hide dialog for a source that went through.
    std::function<void(const std::filesystem::path& source, const SourceRead& read)>
        offer_delete_or_hide;
};
using ShowOutcome = void (*)(const FileReport& report, OutcomeView& view);

// Runs `request` with `password_utf8`, showing each outcome with `show`.
void run_window_batch(FileJob& jobs, const BatchRequest& request, std::string_view password_utf8,
                      ShowOutcome show, OutcomeView& view);

}  // namespace cloakwing
