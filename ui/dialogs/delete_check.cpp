#include "ui/dialogs/delete_check.h"

#include "core/console.h"
#include "core/files/file_names.h"
#include "core/messages.h"
#include "ui/dialogs/prompter.h"
#include "ui/qt_paths.h"

namespace cloakwing {

bool may_delete(const std::filesystem::path& file, const SourceRead& read, Prompter& prompter,
                QWidget* window) {
    const QString shown = shown_path(file);
    const std::optional<FileIdentity> now = identity_of(file);
    // Gone already: the removal itself reports that.
    if (now && (!read.identity || *now != *read.identity)) {
        // Its newer content is in no output file: removing it would lose that.
        print_error_line(kDeleteErrorPrefix, to_qstring(file).toStdString() +
                                                 ": changed after it was " +
                                                 read.done.toStdString() + ", kept");
        prompter.show_message(window, Prompter::Kind::warning, QStringLiteral("File changed"),
                              QStringLiteral("Not deleted:\n%1").arg(shown),
                              QStringLiteral("It changed after it was %1, so it was kept: "
                                             "the changes are in no .enc file.")
                                  .arg(read.done));
        return false;
    }
    if (reachable_by_other_names(file)) {
        return prompter.ask(window, QStringLiteral("Delete or Hide Original?"),
                            QStringLiteral("Delete this name?\n%1").arg(shown),
                            QStringLiteral("The content is still reachable through another name."),
                            QStringLiteral("Delete this name"));
    }
    return true;
}

}  // namespace cloakwing
