// The Encrypt page of CloakerApp and what happens when files land on it.

#include <QDir>
#include <QLineEdit>

#include "core/console.h"
#include "core/messages.h"
#include "core/password_rules.h"
#include "ui/window/cloaker_app.h"
#include "ui/jobs/batch_presenter.h"
#include "ui/pages/drop_zone.h"
#include "ui/jobs/failure_text.h"
#include "ui/pages/file_page.h"

namespace cloakwing {

void CloakerApp::build_encrypt_tab() {
    auto* page = new FilePage(
        {QStringLiteral("Password (8 chars, 1 uppercase, 1 special):"),
         QStringLiteral("encrypt_password_entry"), QStringLiteral("Encryption password"),
         QStringLiteral("\U0001F512  Drag files here to encrypt"), QStringLiteral("encrypt_drop"),
         QStringLiteral("Files to encrypt"),
         {QStringLiteral("Confirm password:"), QStringLiteral("encrypt_confirm_entry"),
          QStringLiteral("Confirm encryption password")}},
        encrypt_tab);
    encrypt_password_entry = page->password_entry();
    encrypt_confirm_entry = page->confirmation_entry();
    encrypt_drop = page->drop_zone();
    connect_drop_zone(encrypt_drop, &CloakerApp::on_encrypt_drop,
                      {QStringLiteral("Choose files to encrypt"), QStringLiteral("All files (*)")});
}

void CloakerApp::on_encrypt_drop(const PathList& paths) {
    const SecretBytes password = password_of(encrypt_password_entry);
    if (!is_password_strong(as_text(password))) {
        prompter->show_message(this, Prompter::Kind::warning, QStringLiteral("Weak Password"),
                               QString::fromUtf8(kWeakPasswordText));
        return;
    }
    if (!confirmation_matches(encrypt_password_entry, encrypt_confirm_entry, *prompter, this)) {
        return;
    }
    const auto encrypt = [&](const std::filesystem::path& file, const ProgressFn& progress,
                             MadeAhead made_ahead) {
        return encrypt_one_file(file, as_text(password), encryption_folder, progress,
                                std::move(made_ahead));
    };
    const auto show = [&](const FileOutcome& outcome, const std::filesystem::path& path,
                          const std::optional<FileIdentity>& identity) {
        using Kind = FileOutcome::Kind;
        switch (outcome.kind) {
            case Kind::written:
            case Kind::written_beside:
                ask_delete_or_hide(path, SourceRead{identity, QStringLiteral("encrypted")});
                prompter->show_message(this, Prompter::Kind::information,
                                       QStringLiteral("Encrypted"),
                                       QStringLiteral("Saved to:\n") + shown_path(outcome.written));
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
                print_error_line(kEncryptionErrorPrefix, failure_line(path, outcome));
                prompter->show_message(this, Prompter::Kind::error, QStringLiteral("Error"),
                                       QStringLiteral("Failed to encrypt:\n") + shown_path(path),
                                       failure_reason(outcome));
                return;
        }
    };
    KeyPrefetch keys(static_cast<std::size_t>(paths.size()), encryption_keys(as_text(password)));
    const int not_processed =
        process_in_turn(jobs, paths, QStringLiteral("Encrypting"), keys, encrypt, show);
    tell_not_processed(*prompter, this, not_processed);
    encrypt_password_entry->clear();
    encrypt_confirm_entry->clear();
}

}  // namespace cloakwing
