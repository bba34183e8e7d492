#pragma once
// Where the keyboard focus goes when a message box or the file chooser closes. Without a
// window manager to hand it back, focus would fall to nothing and typing would go nowhere.

#include <QStringList>
#include <functional>
#include <memory>

#include "ui/dialogs/prompter.h"

class QWidget;

namespace cloakwing {

class InputGrab;

// To the dialog that holds the input grab; else to the password entry on the main window's
// current page.
void return_focus(QWidget* main_window, const InputGrab& grab);

// Passes everything to `inner`, and calls `after_each` once the user has answered.
class FocusReturningPrompter final : public Prompter {
  public:
    FocusReturningPrompter(std::unique_ptr<Prompter> inner, std::function<void()> after_each);

    using Prompter::show_message;
    void show_message(QWidget* parent, Kind kind, const QString& title, const QString& text,
                      const QString& informative) override;
    bool ask(QWidget* parent, const QString& title, const QString& text, const QString& informative,
             const QString& yes) override;
    QStringList choose_files(QWidget* parent, const QString& title, const QString& filter) override;

  private:
    std::unique_ptr<Prompter> inner_;
    std::function<void()> after_each_;
};

}  // namespace cloakwing
