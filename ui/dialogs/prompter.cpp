#include "ui/dialogs/prompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "ui/dialogs/name_lines.h"

namespace cloakwing {
namespace {

// Narrower than Qt lets a box's text grow before it wraps it itself (half a small screen, less
// the icon): Qt would wrap at blanks only, cutting a path without blanks short with no sign of
// it, and breaking a name with blanks in the middle while the folder separators go unused.
constexpr int kTextWidth = 300;

void set_texts(QMessageBox& box, const QString& text, const QString& informative) {
    box.setTextFormat(Qt::PlainText);
    box.setText(text_in_lines(text, box.fontMetrics(), kTextWidth));
    if (!informative.isEmpty()) {
        box.setInformativeText(text_in_lines(informative, box.fontMetrics(), kTextWidth));
    }
}

}  // namespace

void DialogPrompter::show_message(QWidget* parent, Kind kind, const QString& title,
                                  const QString& text, const QString& informative) {
    const QMessageBox::Icon icon = kind == Kind::warning       ? QMessageBox::Warning
                                   : kind == Kind::information ? QMessageBox::Information
                                                               : QMessageBox::Critical;
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    set_texts(box, text, informative);
    box.setObjectName(QStringLiteral("message_box"));
    box.exec();
}

bool DialogPrompter::ask(QWidget* parent, const QString& title, const QString& text,
                         const QString& informative, const QString& yes) {
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::NoButton, parent);
    set_texts(box, text, informative);
    box.setObjectName(QStringLiteral("message_box"));
    QPushButton* go = box.addButton(yes, QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.exec();
    return box.clickedButton() == go;
}

QStringList DialogPrompter::choose_files(QWidget* parent, const QString& title,
                                         const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

}  // namespace cloakwing
