#include "delete_or_hide_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <system_error>

#include "console.h"
#include "error_prefixes.h"
#include "file_io.h"
#include "hide_file.h"
#include "qt_paths.h"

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

void callback(const std::filesystem::path& file, bool delete_file) {
    if (delete_file) {
        std::error_code error;
        // remove() answers false without an error for a file that has already gone: for the
        // user that is still a delete that did not happen.
        if (!std::filesystem::remove(file, error)) {
            const std::string reason = error ? error.message() : "No such file or directory";
            print_error_line(kDeleteErrorPrefix, reason + ": " + utf8_of(file));
        }
        return;
    }
    if (auto hidden = hide_file(file); !hidden) {
        print_error_line(kHideErrorPrefix, hidden.failure().text);
    }
}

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
    callback(file, true);
    close();
}

void DeleteOrHideDialog::hide_clicked() {
    callback(file, false);
    close();
}

}  // namespace cloakwing
