#pragma once
// After each file that went through, a small window offers to delete or hide its source.
// It does not block: several can stand open at once, each acting on its own file.

#include <QDialog>
#include <filesystem>
#include <functional>

class QLabel;

namespace cloakwing {

// What the dialog's buttons do: remove `file`, or hide it (delete_file false). Failures become
// "Delete error:" / "Hide error:" lines on the console; nothing else is told.
void callback(const std::filesystem::path& file, bool delete_file);

class DeleteOrHideDialog final : public QDialog {
    Q_OBJECT
  public:
    using ResultHandler = std::function<void(const std::filesystem::path& file, bool delete_file)>;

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
