#include "ui/dialogs/focus_return.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

#include "ui/dialogs/input_grab.h"

namespace cloakwing {
namespace {

// Found by type, not by name, so the pages may be built however they like.
QWidget* current_page_entry(QWidget* main_window) {
    auto* tabs = main_window->findChild<QTabWidget*>();
    QWidget* page = tabs != nullptr ? tabs->currentWidget() : nullptr;
    return page != nullptr ? page->findChild<QLineEdit*>() : nullptr;
}

}  // namespace

void return_focus(QWidget* main_window, const InputGrab& grab) {
    QWidget* target = nullptr;
    if (QWidget* holder = grab.holder(); holder != nullptr) {
        // The button the user was on, if any; else the dialog, where Escape still closes it.
        target = holder->focusWidget() != nullptr ? holder->focusWidget() : holder;
    } else {
        target = current_page_entry(main_window);
        if (target == nullptr) target = main_window;
    }
    target->window()->activateWindow();
    target->window()->raise();
    // Takes effect at once if the window is active, else as soon as it becomes active.
    target->setFocus(Qt::OtherFocusReason);
}

FocusReturningPrompter::FocusReturningPrompter(std::unique_ptr<Prompter> inner,
                                               std::function<void()> after_each)
    : inner_(std::move(inner)), after_each_(std::move(after_each)) {}

void FocusReturningPrompter::show_message(QWidget* parent, Kind kind, const QString& title,
                                          const QString& text, const QString& informative) {
    inner_->show_message(parent, kind, title, text, informative);
    after_each_();
}

bool FocusReturningPrompter::ask(QWidget* parent, const QString& title, const QString& text,
                                 const QString& informative, const QString& yes) {
    const bool answer = inner_->ask(parent, title, text, informative, yes);
    after_each_();
    return answer;
}

QStringList FocusReturningPrompter::choose_files(QWidget* parent, const QString& title,
                                                 const QString& filter) {
    QStringList chosen = inner_->choose_files(parent, title, filter);
    after_each_();
    return chosen;
}

}  // namespace cloakwing
