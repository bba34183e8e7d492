#pragma once
// After each file that went through, a small window offers to delete or hide its source.
// It does not block: several can stand open at once, each acting on its own file.

#include <QDialog>
#include <filesystem>
#include <functional>

#include "ui/original_file_actions.h"

class QLabel;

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

  public slots:
    void delete_clicked();
    void hide_clicked();

  private:
    ResultHandler callback;
    std::filesystem::path file;
    QLabel* label;
};

}  // namespace cloakwing
