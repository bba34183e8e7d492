#pragma once
// The application's input grab. At most one window holds it, and while it does every other
// window of the program takes no input from the user. Taking the grab moves it; when the
// holder goes away the grab is simply released, never handed back to an earlier holder (Qt's
// own stack of modal windows would do exactly that, which is why this is not built on it).
//
// A busy window (the progress of a running file job) outranks the holder for as long as the
// job runs. Modal message boxes and file choosers always take input, as Qt runs them.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace cloakwing {

class InputGrab final : public QObject {
    Q_OBJECT
  public:
    // Watches all of the application's input from construction until destruction.
    explicit InputGrab(QObject* parent = nullptr);
    ~InputGrab() override;

    void grab(QWidget* holder);
    QWidget* holder() const;

    void begin_busy(QWidget* only_window);
    void end_busy();

    // Whether user input aimed at `target` gets through right now.
    bool takes_input(const QWidget* target) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> holder_;
    QPointer<QWidget> busy_window_;
    bool busy_ = false;
};

}  // namespace cloakwing
