#pragma once
// The seam between the window and everything that waits for the user outside it: message
// boxes and the file chooser. The window only ever talks to a Prompter, so tests can answer
// in its place and record what the user would have seen, in order.

#include <QString>
#include <QStringList>

class QWidget;

namespace cloakwing {

class Prompter {
  public:
    enum class Kind { warning, information, error };

    virtual ~Prompter() = default;
    // Returns once the user has dismissed the box.
    virtual void show_message(QWidget* parent, Kind kind, const QString& title,
                              const QString& text) = 0;
    // The chosen files in order; empty when the user cancels.
    virtual QStringList choose_files(QWidget* parent, const QString& title,
                                     const QString& filter) = 0;
};

// Modal QMessageBox with a single OK button, and QFileDialog.
class DialogPrompter final : public Prompter {
  public:
    void show_message(QWidget* parent, Kind kind, const QString& title,
                      const QString& text) override;
    QStringList choose_files(QWidget* parent, const QString& title, const QString& filter) override;
};

}  // namespace cloakwing
