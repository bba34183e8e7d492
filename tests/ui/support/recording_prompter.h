#pragma once
// Answers for the user: records every message box (and what the screen held when it came up)
// and hands out prepared file choices.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ui/dialogs/prompter.h"

namespace cloakwing::testing {

struct ShownMessage {
    Prompter::Kind kind;
    QString title;
    QString text;
    QString informative;
    int open_dialogs;  // delete-or-hide dialogs on screen when the box came up
    QString observed;  // what `observe` returned as the box came up (e.g. the password entry)
};

class RecordingPrompter final : public Prompter {
  public:
    using Prompter::show_message;
    void show_message(QWidget* parent, Kind kind, const QString& title, const QString& text,
                      const QString& informative) override;
    // Recorded like a box (kind warning); answers `next_answer`.
    bool ask(QWidget* parent, const QString& title, const QString& text, const QString& informative,
             const QString& yes) override;
    QStringList choose_files(QWidget* parent, const QString& title, const QString& filter) override;

    std::vector<ShownMessage> messages;
    QStringList next_choice;
    bool next_answer = false;
    int choices_asked = 0;
    std::function<QString()> observe;
};

// Delete-or-hide dialogs currently visible.
int open_dialog_count();

}  // namespace cloakwing::testing
