// The Decrypt page: its texts, and what it shows for each file dropped on it.

#include <QDir>

#include "core/console.h"
#include "core/files/shown_name.h"
#include "core/messages.h"
#include "core/password_rules.h"
#include "ui/dialogs/prompter.h"
#include "ui/jobs/failure_text.h"
#include "ui/pages/pages.h"
#include "ui/qt_paths.h"

namespace cloakwing {

namespace {

// Maps one file's outcome to what the user sees: a saved file goes to show_saved, an input of the
// wrong sort gets a warning, and a failure gets an error box plus a console line. The names in the
// boxes go through shown_path, while the console line is built from the path itself.
void show_decrypted(const FileReport& report, OutcomeView& view) {
    using Kind = FileOutcome::Kind;
    const FileOutcome& outcome = report.outcome;
    const QString dropped = shown_path(report.file);
    switch (outcome.kind) {
        // The decrypted file exists, just not in the intended folder, so this counts as a success
        // with a note; the console gets the reason as well.
        case Kind::written_beside:
            print_error_line(kMoveErrorPrefix, outcome.reason);
            // Beside the .enc is not where the user looks: the box says why it went there.
            show_saved(report, view, QStringLiteral("decrypted"), QStringLiteral("Decrypted"),
                       QStringLiteral("Not saved in %1: %2")
                           .arg(QString::fromUtf8(kDecryptionFolderName),
                                QString::fromStdString(printable(outcome.reason))));
            return;
        case Kind::written:
            show_saved(report, view, QStringLiteral("decrypted"), QStringLiteral("Decrypted"));
            return;
        // Nothing was attempted on such a file, so this is a warning without a console line.
        // what_is_there adds a sentence such as "It is a socket." when the outcome carries one.
        case Kind::not_a_file:
        case Kind::not_encrypted_name:
            view.prompter.show_message(
                view.window, Prompter::Kind::warning, QStringLiteral("Invalid file"),
                QString::fromUtf8(kNotEncryptedFileText) + dropped, what_is_there(outcome));
            return;
        case Kind::wrong_password_or_damaged:
        case Kind::failed:
        // The window's batch sink holds cancelled files back before they reach this function; the
        // case keeps the switch complete.
        case Kind::cancelled:
            print_error_line(kDecryptionErrorPrefix, failure_line(report.file, outcome));
            // The main text is the same for each failure here. failure_reason adds the core's
            // reason beneath it, and stays empty for a wrong password or damage, which the text
            // names already.
            view.prompter.show_message(view.window, Prompter::Kind::error, QStringLiteral("Error"),
                                       QStringLiteral("Failed to decrypt (") +
                                           QString::fromUtf8(kWrongPasswordOrDamageText) +
                                           QStringLiteral("):\n") + dropped,
                                       failure_reason(outcome));
            return;
    }
}

}  // namespace

// Built on the first call and kept for the rest of the program, so callers may hold on to the
// reference. The values are matched to the fields by position, so their order must follow
// PageDescription.
const PageDescription& decrypt_page() {
    static const PageDescription page{
        {QStringLiteral("Enter password to decrypt:"), QStringLiteral("decrypt_password_entry"),
         QStringLiteral("Decryption password"),
         QStringLiteral("At least 4 characters: the password the files were encrypted with."),
         QStringLiteral("\U0001F513  Drag .enc files here to decrypt"),
         QStringLiteral("decrypt_drop"), QStringLiteral("Encrypted files to decrypt")},
        meets_decryption_minimum,
        QStringLiteral("Missing"),
        QString::fromUtf8(kMissingPasswordText),
        QStringLiteral("Choose files to decrypt"),
        QStringLiteral("Encrypted files (*.enc);;All files (*)"),
        show_decrypted,
    };
    return page;
}

}  // namespace cloakwing
