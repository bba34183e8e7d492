#include "ui/dialogs/delete_or_hide_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/name_lines.h"
#include "ui/qt_paths.h"

namespace cloakwing {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 130;  // for a name on one line; each further line adds its height
constexpr int kNameWidth = kWidth - 2 * 20;
constexpr int kButtonWidth = 80;
constexpr int kButtonSideSpace = 15;

QPushButton* make_button(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedWidth(kButtonWidth);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

DeleteOrHideDialog::DeleteOrHideDialog(QWidget* parent, std::filesystem::path file_path,
                                       ResultHandler handler)
    : QDialog(parent), callback(std::move(handler)), file(std::move(file_path)) {
    setObjectName(QStringLiteral("delete_or_hide_dialog"));
    setWindowTitle(QStringLiteral("Delete or Hide Original?"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(QFont(QStringLiteral("Arial"), 12));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    // The whole name, over as many lines as it needs: a name cut short could be taken for
    // another file's, and this is the file Delete removes.
    const QStringList lines = name_lines(shown_name(file), QFontMetrics(label->font()), kNameWidth);
    label->setText(QStringLiteral("Original file:\n") + lines.join(QLatin1Char('\n')));
    setToolTip(shown_path(file));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("button_frame"));
    auto* buttons = new QHBoxLayout(frame);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    delete_button = make_button(QStringLiteral("Delete"), QStringLiteral("delete_button"), frame);
    hide_button = make_button(QStringLiteral("Hide"), QStringLiteral("hide_button"), frame);
    buttons->addSpacing(kButtonSideSpace);
    buttons->addWidget(delete_button);
    buttons->addSpacing(2 * kButtonSideSpace);
    buttons->addWidget(hide_button);
    buttons->addSpacing(kButtonSideSpace);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(15);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addSpacing(15 + 10);
    column->addWidget(frame, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addStretch(1);
    // Grows by the lines past the first, so the first line and the buttons keep their places.
    const int more_lines = static_cast<int>(lines.size()) - 1;
    setFixedSize(kWidth, kHeight + more_lines * QFontMetrics(label->font()).lineSpacing());

    release.setSingleShot(true);
    release.setInterval(kButtonHold);
    connect(&release, &QTimer::timeout, this, &DeleteOrHideDialog::release_buttons);
    // The keyboard starts on Hide, which loses nothing: a Space or Return pressed for another
    // window that lands here must not remove a file. Tab reaches Delete.
    setTabOrder(hide_button, delete_button);
    hide_button->setFocus(Qt::OtherFocusReason);
    connect(delete_button, &QPushButton::clicked, this, &DeleteOrHideDialog::delete_clicked);
    connect(hide_button, &QPushButton::clicked, this, &DeleteOrHideDialog::hide_clicked);
}

void DeleteOrHideDialog::hold_buttons() {
    if (QWidget* focused = focusWidget(); focused == delete_button || focused == hide_button) {
        held_focus = static_cast<QPushButton*>(focused);
    }
    set_buttons_enabled(false);
    release.start();
}

void DeleteOrHideDialog::release_buttons() {
    set_buttons_enabled(true);
    if (held_focus != nullptr) held_focus->setFocus(Qt::OtherFocusReason);
    held_focus = nullptr;
}

void DeleteOrHideDialog::set_buttons_enabled(bool enabled) {
    delete_button->setEnabled(enabled);
    hide_button->setEnabled(enabled);
}

void DeleteOrHideDialog::showEvent(QShowEvent* event) {
    hold_buttons();
    QDialog::showEvent(event);
}

void DeleteOrHideDialog::delete_clicked() {
    close();
    callback(file, OriginalAction::remove);
}

void DeleteOrHideDialog::hide_clicked() {
    close();
    callback(file, OriginalAction::hide);
}

}  // namespace cloakwing
