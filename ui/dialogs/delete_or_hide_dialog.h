#pragma once
// ui/dialogs: the delete-or-hide dialogs with their places, input grab and focus, the checks
// before Delete, and the prompter seam every message box and file chooser goes through.
//
// After each file that went through, a small window offers to delete or hide its source.
// It does not block: several can stand open at once, each acting on its own file.

#include <QDialog>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>

#include "ui/dialogs/original_file_actions.h"

class QLabel;
class QPushButton;

namespace cloakwing {

class DeleteOrHideDialog final : public QDialog {
    Q_OBJECT
  public:
    // Called once the dialog has closed, so that whatever the handler shows is not hidden
    // behind it.
    using ResultHandler =
        std::function<void(const std::filesystem::path& file, OriginalAction action)>;

    DeleteOrHideDialog(QWidget* parent, std::filesystem::path file, ResultHandler handler);

    const std::filesystem::path& file_path() const { return file; }

    // Delete and Hide take no click or key for this long after the dialog appears or can be
    // reached again, so a click meant for whatever stood there before cannot land on them.
    static constexpr std::chrono::milliseconds kButtonHold{500};
    // Starts that pause again: the buttons look disabled until it ends.
    void hold_buttons();

  public slots:
    void delete_clicked();
    void hide_clicked();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void release_buttons();
    void set_buttons_enabled(bool enabled);

    ResultHandler callback;
    std::filesystem::path file;
    QLabel* label;
    QPushButton* delete_button;
    QPushButton* hide_button;
    // The button the keyboard was on when the pause began: disabling it moves the focus away,
    // and the user expects to find it there again.
    QPushButton* held_focus = nullptr;
    QTimer release;
};

}  // namespace cloakwing
