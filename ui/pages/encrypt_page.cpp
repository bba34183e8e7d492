// The Encrypt page: its texts, and what it shows for each file dropped on it.

#include <QDir>

#include "core/console.h"
#include "core/messages.h"
#include "core/password_rules.h"
#include "ui/dialogs/prompter.h"
#include "ui/jobs/failure_text.h"
#include "ui/pages/pages.h"
#include "ui/qt_paths.h"

namespace cloakwing {

namespace {

void show_encrypted(const FileReport& report, OutcomeView& view) {
    using Kind = FileOutcome::Kind;
    const FileOutcome& outcome = report.outcome;
    switch (outcome.kind) {
        case Kind::written:
        case Kind::written_beside:
            show_saved(report, view, QStringLiteral("encrypted"), QStringLiteral("Encrypted"));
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
            view.prompter.show_message(
                view.window, Prompter::Kind::error, QStringLiteral("Error"),
                QStringLiteral("Failed to encrypt:\n") + shown_path(report.file),
                failure_reason(outcome));
            return;
    }
}

}  // namespace

const PageDescription& encrypt_page() {
    static const PageDescription page{
        {QStringLiteral("Password (8 chars, 1 uppercase, 1 special):"),
         QStringLiteral("encrypt_password_entry"),
         QStringLiteral("Encryption password"),
         QStringLiteral("Exactly 8 characters, with at least 1 uppercase letter and 1 special "
                        "character such as ! or #."),
         QStringLiteral("\U0001F512  Drag files here to encrypt"),
         QStringLiteral("encrypt_drop"),
         QStringLiteral("Files to encrypt"),
         {QStringLiteral("Confirm password:"), QStringLiteral("encrypt_confirm_entry"),
          QStringLiteral("Confirm encryption password")}},
        is_password_strong,
        QStringLiteral("Weak Password"),
        QString::fromUtf8(kWeakPasswordText),
        QStringLiteral("Choose files to encrypt"),
        QStringLiteral("All files (*)"),
        show_encrypted,
    };
    return page;
}

}  // namespace cloakwing
