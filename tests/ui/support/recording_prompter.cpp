#include "tests/ui/support/recording_prompter.h"

#include <QApplication>
#include <QWidget>

#include "ui/dialogs/delete_or_hide_dialog.h"

namespace cloakwing::testing {

int open_dialog_count() {
    int count = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<const DeleteOrHideDialog*>(widget) != nullptr && widget->isVisible())
            ++count;
    }
    return count;
}

void RecordingPrompter::show_message(QWidget*, Kind kind, const QString& title, const QString& text,
                                     const QString& informative) {
    messages.push_back(
        {kind, title, text, informative, open_dialog_count(), observe ? observe() : QString()});
}

bool RecordingPrompter::ask(QWidget* parent, const QString& title, const QString& text,
                            const QString& informative, const QString&) {
    show_message(parent, Kind::warning, title, text, informative);
    return next_answer;
}

QStringList RecordingPrompter::choose_files(QWidget*, const QString&, const QString&) {
    ++choices_asked;
    return next_choice;
}

}  // namespace cloakwing::testing
