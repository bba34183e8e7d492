#pragma once
// The small window that shows how far a long file job has got, with a Cancel button.

#include <QDialog>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace cloakwing {

class ProgressWindow final : public QDialog {
    Q_OBJECT
  public:
    ProgressWindow(QWidget* parent, const QString& text);

    void set_progress(std::uint64_t done, std::uint64_t total);

  signals:
    void cancel_requested();

  protected:
    void reject() override;  // Escape and the close control cancel as well

  private:
    QLabel* text_;
    QProgressBar* bar_;
};

}  // namespace cloakwing
