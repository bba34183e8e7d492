#include "ui/pages/file_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/dialogs/prompter.h"
#include "ui/jobs/failure_text.h"
#include "ui/pages/drop_zone.h"
#include "ui/pages/pages.h"
#include "ui/qt_paths.h"

namespace cloakwing {
namespace {

constexpr int kEntryWidth = 250;
constexpr int kSpaceAboveCaption = 15;
constexpr int kSpaceBelowCaption = 5;
constexpr int kSpaceAroundZone = 30;
// The confirmation sits close under the first entry: it belongs to it.
constexpr int kSpaceAboveConfirmation = 8;

QLabel* make_caption(const QString& text, QWidget* parent) {
    auto* caption = new QLabel(text, parent);
    caption->setFont(QFont(QStringLiteral("Arial"), 12));
    return caption;
}

PasswordEntry* make_entry(const QString& name, const QString& accessible_name,
                          const QString& description, QWidget* parent) {
    auto* entry = new PasswordEntry(parent);
    entry->setObjectName(name);
    entry->setAccessibleName(accessible_name);
    entry->setAccessibleDescription(description);
    entry->setFixedWidth(kEntryWidth);
    return entry;
}

}  // namespace

FilePage::FilePage(const FilePageText& text, QWidget* tab)
    : QWidget(tab),
      entry_(make_entry(text.entry_name, text.entry_accessible_name, text.entry_description, this)),
      drop_(new DropZone(text.drop_text, this)) {
    auto* caption = make_caption(text.caption, this);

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
    if (const ConfirmationText& second = text.confirmation; !second.entry_name.isEmpty()) {
        confirmation_ = make_entry(second.entry_name, second.entry_accessible_name,
                                   text.entry_description, this);
        column->addSpacing(kSpaceAboveConfirmation);
        column->addWidget(make_caption(second.caption, this), 0, Qt::AlignHCenter);
        column->addSpacing(kSpaceBelowCaption);
        column->addWidget(confirmation_, 0, Qt::AlignHCenter);
        // Made after the zone, so without this Tab would go from the first entry to the zone.
        setTabOrder(entry_, confirmation_);
        setTabOrder(confirmation_, drop_);
    }
    column->addSpacing(kSpaceAroundZone);
    column->addWidget(drop_, 0, Qt::AlignHCenter);
    column->addSpacing(kSpaceAroundZone);
    column->addStretch(1);

    auto* fill = new QVBoxLayout(tab);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(this);
}

SecretBytes password_of(const PasswordEntry* entry) { return entry->password(); }

void show_saved(const FileReport& report, OutcomeView& view, const QString& done,
                const QString& title, const QString& why_there) {
    view.offer_delete_or_hide(report.file, SourceRead{report.source_as_read, done});
    // The file is safe, so the box stays a success; what was left beside it is said below.
    QStringList below{why_there, warning_text(report.outcome)};
    below.removeAll(QString());
    view.prompter.show_message(view.window, Prompter::Kind::information, title,
                               QStringLiteral("Saved to:\n") + shown_path(report.outcome.written),
                               below.join(QStringLiteral("\n\n")));
}

bool confirmation_matches(const PasswordEntry* entry, const PasswordEntry* confirmation,
                          Prompter& prompter, QWidget* window) {
    if (confirmation == nullptr || entry->holds_same_password_as(*confirmation)) return true;
    prompter.show_message(window, Prompter::Kind::warning, QStringLiteral("Passwords differ"),
                          QStringLiteral("The two password entries differ. Nothing was encrypted."),
                          QStringLiteral("Type the same password in both."));
    return false;
}

}  // namespace cloakwing
