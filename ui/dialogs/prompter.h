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
    // Returns once the user has dismissed the box. `informative`, when given, is set below
    // the text in a smaller font: why, where the text says what.
    virtual void show_message(QWidget* parent, Kind kind, const QString& title, const QString& text,
                              const QString& informative) = 0;
    void show_message(QWidget* parent, Kind kind, const QString& title, const QString& text) {
        show_message(parent, kind, title, text, QString());
    }
    // A warning box with two buttons; true when the user picks `yes`, false for "Keep" or
    // closing the box.
    virtual bool ask(QWidget* parent, const QString& title, const QString& text,
                     const QString& informative, const QString& yes) = 0;
    // The chosen files in order; empty when the user cancels.
    virtual QStringList choose_files(QWidget* parent, const QString& title,
                                     const QString& filter) = 0;
};

// Modal QMessageBox with a single OK button, and QFileDialog.
class DialogPrompter final : public Prompter {
  public:
    using Prompter::show_message;
    void show_message(QWidget* parent, Kind kind, const QString& title, const QString& text,
                      const QString& informative) override;
    bool ask(QWidget* parent, const QString& title, const QString& text, const QString& informative,
             const QString& yes) override;
    QStringList choose_files(QWidget* parent, const QString& title, const QString& filter) override;
};

}  // namespace cloakwing
