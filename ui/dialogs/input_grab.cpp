#include "ui/dialogs/input_grab.h"

#include <QApplication>
#include <QEvent>

namespace cloakwing {
namespace {

bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Follows parents across window boundaries too, so a combo box popup counts as part of the
// dialog that opened it.
bool lies_within(const QWidget* widget, const QWidget* window) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget == window) return true;
    }
    return false;
}

}  // namespace

InputGrab::InputGrab(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

InputGrab::~InputGrab() { qApp->removeEventFilter(this); }

void InputGrab::grab(QWidget* holder) { holder_ = holder; }

QWidget* InputGrab::holder() const {
    // A closed holder has let go, even before Qt gets round to deleting it.
    return holder_ != nullptr && holder_->isVisible() ? holder_.data() : nullptr;
}

void InputGrab::begin_busy(QWidget* only_window) {
    busy_ = true;
    busy_window_ = only_window;
}

void InputGrab::end_busy() {
    busy_ = false;
    busy_window_ = nullptr;
}

bool InputGrab::takes_input(const QWidget* target) const {
    // An open popup (a completion list, a menu) was opened from a window that took input,
    // and may have no parent to show where it belongs; it closes as soon as it is done.
    if (const QWidget* popup = QApplication::activePopupWidget(); popup != nullptr) {
        if (lies_within(target, popup)) return true;
    }
    // A modal box (or file chooser) outranks everything while it is up; held to that here
    // too, so that not even a drag from outside can reach a window behind it.
    if (const QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
        return lies_within(target, modal);
    }
    if (busy_) return busy_window_ != nullptr && lies_within(target, busy_window_);
    const QWidget* holder = this->holder();
    return holder == nullptr || lies_within(target, holder);
}

bool InputGrab::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    if (is_user_input(event->type())) return !takes_input(widget);
    // A click on a window behind the holder is dropped, but the window manager has already
    // brought that window forward and given it the keyboard: give both back to the holder,
    // so the user never sees, and never types into, a dialog that cannot be answered.
    // Popups and modal boxes take the keyboard as Qt runs them, and are left to it.
    const bool plain_window = widget->isWindow() && widget->windowType() != Qt::Popup &&
                              QApplication::activeModalWidget() == nullptr &&
                              QApplication::activePopupWidget() == nullptr;
    if (event->type() == QEvent::WindowActivate && plain_window && !takes_input(widget)) {
        if (QWidget* holder = this->holder(); holder != nullptr && !busy_) {
            holder->raise();
            holder->activateWindow();
        }
    }
    // While a job runs, the window manager's close button must not pull the window away.
    if (event->type() == QEvent::Close && event->spontaneous() && busy_) {
        if (!takes_input(widget)) {
            event->ignore();
            return true;
        }
    }
    return false;
}

}  // namespace cloakwing
