#pragma once
// The small window that shows how far a long file job has got, with a Cancel button.

#include <QDialog>
#include <chrono>
#include <cstdint>
#include <functional>

#include "ui/jobs/progress_text.h"

class QLabel;
class QProgressBar;

namespace cloakwing {

class ProgressWindow final : public QDialog {
    Q_OBJECT
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Speed and time left are measured from construction on `clock`. A long text is cut in
    // its middle, so the start of the file's name and its extension stay in view.
    ProgressWindow(QWidget* parent, const JobText& text, BatchPosition batch = {},
                   Clock clock = &std::chrono::steady_clock::now);

    void set_progress(std::uint64_t done, std::uint64_t total);
    // The work moved on to its second stage, reading its output back: `text` says so
    // ("Verifying report.pdf"), and the bar and figures start again from nothing.
    void show_stage(const QString& text);

  signals:
    void cancel_requested();

  protected:
    void reject() override;  // Escape and the close control cancel as well

  private:
    // A long text is cut in its middle, keeping the start of the name and its extension.
    void set_text(const QString& text);

    QLabel* text_;
    QProgressBar* bar_;
    QLabel* figures_;
    Clock clock_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace cloakwing
