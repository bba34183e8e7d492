#include "ui/pages/file_page.h"

#include <openssl/crypto.h>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/dialogs/prompter.h"
#include "ui/pages/drop_zone.h"
#include "ui/pages/pages.h"
#include "ui/qt_paths.h"

namespace cloakwing {
namespace {

constexpr int kEntryWidth = 250;
constexpr int kSpaceAboveCaption = 15;
constexpr int kSpaceBelowCaption = 5;
constexpr int kSpaceAroundZone = 30;

}  // namespace

FilePage::FilePage(const FilePageText& text, QWidget* tab)
    : QWidget(tab), entry_(new QLineEdit(this)), drop_(new DropZone(text.drop_text, this)) {
    auto* caption = new QLabel(text.caption, this);
    caption->setFont(QFont(QStringLiteral("Arial"), 12));

    entry_->setObjectName(text.entry_name);
    entry_->setAccessibleName(text.entry_accessible_name);
    entry_->setEchoMode(QLineEdit::Password);
    entry_->setFixedWidth(kEntryWidth);

    drop_->setObjectName(text.drop_name);
    drop_->setAccessibleName(text.drop_accessible_name);
    drop_->setAccessibleDescription(
        QStringLiteral("Drop files here, or press Enter to choose them."));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(kSpaceAboveCaption);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    column->addSpacing(kSpaceBelowCaption);
    column->addWidget(entry_, 0, Qt::AlignHCenter);
    column->addSpacing(kSpaceAroundZone);
    column->addWidget(drop_, 0, Qt::AlignHCenter);
    column->addSpacing(kSpaceAroundZone);
    column->addStretch(1);

    auto* fill = new QVBoxLayout(tab);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(this);
}

SecretBytes password_of(const QLineEdit* entry) {
    QByteArray utf8 = entry->text().toUtf8();
    SecretBytes password(utf8.cbegin(), utf8.cend());
    OPENSSL_cleanse(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return password;
}

void show_saved(const FileReport& report, OutcomeView& view, const QString& done,
                const QString& title) {
    view.offer_delete_or_hide(report.file, SourceRead{report.source_as_read, done});
    view.prompter.show_message(view.window, Prompter::Kind::information, title,
                               QStringLiteral("Saved to:\n") + to_qstring(report.outcome.written));
}

}  // namespace cloakwing
