// CloakerApp's two tabs: building them, and what a drop on each does: judge the password, hand
// the list to the core's batch, and clear the entry once the whole list is done.

#include <QLineEdit>

#include "core/messages.h"
#include "core/password_rules.h"
#include "ui/pages/decrypt_page.h"
#include "ui/pages/drop_zone.h"
#include "ui/pages/encrypt_page.h"
#include "ui/pages/file_page.h"
#include "ui/window/cloaker_app.h"

namespace cloakwing {

void CloakerApp::build_encrypt_tab() {
    FilePage* page = make_encrypt_page(encrypt_tab);
    encrypt_password_entry = page->password_entry();
    encrypt_drop = page->drop_zone();
    connect_drop_zone(encrypt_drop, &CloakerApp::on_encrypt_drop,
                      {QStringLiteral("Choose files to encrypt"), QStringLiteral("All files (*)")});
}

void CloakerApp::build_decrypt_tab() {
    FilePage* page = make_decrypt_page(decrypt_tab);
    decrypt_password_entry = page->password_entry();
    decrypt_drop = page->drop_zone();
    connect_drop_zone(decrypt_drop, &CloakerApp::on_decrypt_drop,
                      {QStringLiteral("Choose files to decrypt"),
                       QStringLiteral("Encrypted files (*.enc);;All files (*)")});
}

void CloakerApp::on_encrypt_drop(const PathList& paths) {
    const SecretBytes password = password_of(encrypt_password_entry);
    if (!is_password_strong(as_text(password))) {
        prompter->show_message(this, Prompter::Kind::warning, QStringLiteral("Weak Password"),
                               QString::fromUtf8(kWeakPasswordText));
        return;
    }
    run_drop({Direction::encrypt, paths, encryption_folder}, password, show_encrypted);
    encrypt_password_entry->clear();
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
    run_drop({Direction::decrypt, paths, decryption_folder, WhenFolderRefuses::write_beside_input},
             password, show_decrypted);
    decrypt_password_entry->clear();
}

void CloakerApp::run_drop(const BatchRequest& request, const SecretBytes& password,
                          ShowOutcome show) {
    OutcomeView view{this, *prompter,
                     [this](const std::filesystem::path& source, const SourceRead& read) {
                         ask_delete_or_hide(source, read);
                     }};
    run_window_batch(jobs, request, as_text(password), show, view);
}

}  // namespace cloakwing
