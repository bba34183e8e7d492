#include "ui/delete_or_hide_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/files/file_names.h"

namespace cloakwing {
namespace {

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
    setFixedSize(320, 130);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    label = new QLabel(QStringLiteral("Original file:\n") + QString::fromStdString(name_of(file)),
                       this);
    label->setObjectName(QStringLiteral("label"));
    label->setFont(QFont(QStringLiteral("Arial"), 12));
    label->setAlignment(Qt::AlignCenter);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("button_frame"));
    auto* buttons = new QHBoxLayout(frame);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    QPushButton* delete_button =
        make_button(QStringLiteral("Delete"), QStringLiteral("delete_button"), frame);
    QPushButton* hide_button =
        make_button(QStringLiteral("Hide"), QStringLiteral("hide_button"), frame);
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

    connect(delete_button, &QPushButton::clicked, this, &DeleteOrHideDialog::delete_clicked);
    connect(hide_button, &QPushButton::clicked, this, &DeleteOrHideDialog::hide_clicked);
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
