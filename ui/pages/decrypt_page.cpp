// The Decrypt page of CloakerApp and what happens when files land on it.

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

void CloakerApp::build_decrypt_tab() {
    auto* page = new FilePage(
        {QStringLiteral("Enter password to decrypt:"), QStringLiteral("decrypt_password_entry"),
         QStringLiteral("Decryption password"),
         QStringLiteral("\U0001F513  Drag .enc files here to decrypt"),
         QStringLiteral("decrypt_drop"), QStringLiteral("Encrypted files to decrypt")},
        decrypt_tab);
    decrypt_password_entry = page->password_entry();
    decrypt_drop = page->drop_zone();
    connect_drop_zone(decrypt_drop, &CloakerApp::on_decrypt_drop,
                      {QStringLiteral("Choose files to decrypt"),
                       QStringLiteral("Encrypted files (*.enc);;All files (*)")});
}

void CloakerApp::on_decrypt_drop(const PathList& paths) {
    const SecretBytes password = password_of(decrypt_password_entry);
    if (!meets_decryption_minimum(as_text(password))) {
        prompter->show_message(this, Prompter::Kind::warning, QStringLiteral("Missing"),
                               QString::fromUtf8(kMissingPasswordText));
        return;
    }
    // When "DecryptedFiles" cannot take a file, the plain file goes beside its ".enc" and the
    // box names it there.
    const auto decrypt = [&](const std::filesystem::path& file, const ProgressFn& progress,
                             MadeAhead made_ahead) {
        return decrypt_one_file(file, as_text(password), decryption_folder,
                                WhenFolderRefuses::write_beside_input, progress,
                                std::move(made_ahead));
    };
    const auto show = [&](const FileOutcome& outcome, const std::filesystem::path& path,
                          const std::optional<FileIdentity>& identity) {
        using Kind = FileOutcome::Kind;
        switch (outcome.kind) {
            case Kind::written_beside:
                print_error_line(kMoveErrorPrefix, outcome.reason);
                [[fallthrough]];
            case Kind::written:
                ask_delete_or_hide(path, SourceRead{identity, QStringLiteral("decrypted")});
                prompter->show_message(this, Prompter::Kind::information,
                                       QStringLiteral("Decrypted"),
                                       QStringLiteral("Saved to:\n") + shown_path(outcome.written));
                return;
            case Kind::not_a_file:
            case Kind::not_encrypted_name:
                prompter->show_message(this, Prompter::Kind::warning,
                                       QStringLiteral("Invalid file"),
                                       QString::fromUtf8(kNotEncryptedFileText) + shown_path(path));
                return;
            case Kind::wrong_password_or_damaged:
            case Kind::failed:
            case Kind::cancelled:
                print_error_line(kDecryptionErrorPrefix, failure_line(path, outcome));
                prompter->show_message(this, Prompter::Kind::error, QStringLiteral("Error"),
                                       QStringLiteral("Failed to decrypt (") +
                                           QString::fromUtf8(kWrongPasswordOrDamageText) +
                                           QStringLiteral("):\n") + shown_path(path),
                                       failure_reason(outcome));
                return;
        }
    };
    KeyPrefetch keys(static_cast<std::size_t>(paths.size()),
                     decryption_keys(as_text(password), paths));
    const int not_processed =
        process_in_turn(jobs, paths, QStringLiteral("Decrypting"), keys, decrypt, show);
    tell_not_processed(*prompter, this, not_processed);
    decrypt_password_entry->clear();
}

}  // namespace cloakwing
