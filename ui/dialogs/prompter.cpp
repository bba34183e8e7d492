#include "ui/dialogs/prompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace cloakwing {

void DialogPrompter::show_message(QWidget* parent, Kind kind, const QString& title,
                                  const QString& text, const QString& informative) {
    const QMessageBox::Icon icon = kind == Kind::warning       ? QMessageBox::Warning
                                   : kind == Kind::information ? QMessageBox::Information
                                                               : QMessageBox::Critical;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("message_box"));
    box.setInformativeText(informative);
    box.exec();
}

bool DialogPrompter::ask(QWidget* parent, const QString& title, const QString& text,
                         const QString& informative, const QString& yes) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("message_box"));
    box.setInformativeText(informative);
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
