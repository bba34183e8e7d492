#include "ui/pages/encrypt_page.h"

#include <QDir>

#include "core/console.h"
#include "core/messages.h"
#include "ui/dialogs/prompter.h"
#include "ui/jobs/failure_text.h"
#include "ui/pages/file_page.h"
#include "ui/pages/qt_paths.h"

namespace cloakwing {

FilePage* make_encrypt_page(QWidget* tab) {
    return new FilePage(
        {QStringLiteral("Password (8 chars, 1 uppercase, 1 special):"),
         QStringLiteral("encrypt_password_entry"), QStringLiteral("Encryption password"),
         QStringLiteral("\U0001F512  Drag files here to encrypt"), QStringLiteral("encrypt_drop"),
         QStringLiteral("Files to encrypt")},
        tab);
}

void show_encrypted(const FileReport& report, OutcomeView& view) {
    using Kind = FileOutcome::Kind;
    const FileOutcome& outcome = report.outcome;
    switch (outcome.kind) {
        case Kind::written:
        case Kind::written_beside:
            view.offer_delete_or_hide(
                report.file, SourceRead{report.source_as_read, QStringLiteral("encrypted")});
            view.prompter.show_message(view.window, Prompter::Kind::information,
                                       QStringLiteral("Encrypted"),
                                       QStringLiteral("Saved to:\n") + to_qstring(outcome.written));
            return;
        // A folder, a device or a path that is gone is skipped without a word here, while
        // the Decrypt page warns about it: dropping a folder by mistake among files is
        // common, and nothing is lost by passing over it.
        case Kind::not_a_file:
            return;
        case Kind::wrong_password_or_damaged:
        case Kind::not_encrypted_name:
        case Kind::failed:
        case Kind::cancelled:
            print_error_line(kEncryptionErrorPrefix, failure_line(report.file, outcome));
            view.prompter.show_message(view.window, Prompter::Kind::error, QStringLiteral("Error"),
                                       QStringLiteral("Failed to encrypt:\n") +
                                           QDir::toNativeSeparators(to_qstring(report.file)),
                                       failure_reason(outcome));
            return;
    }
}

}  // namespace cloakwing
