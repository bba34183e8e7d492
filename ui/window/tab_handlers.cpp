// CloakerApp's two tabs: building them, and what a drop on each does: judge the password, hand
// the list to the core's batch, and clear the entry once the whole list is done.

#include <QLineEdit>

#include "ui/pages/drop_zone.h"
#include "ui/pages/file_page.h"
#include "ui/pages/pages.h"
#include "ui/window/cloaker_app.h"

namespace cloakwing {

void CloakerApp::build_encrypt_tab() {
    const FilePage* page = build_tab(encrypt_tab, encrypt_page(), &CloakerApp::on_encrypt_drop);
    encrypt_password_entry = page->password_entry();
    encrypt_confirm_entry = page->confirmation_entry();
    encrypt_drop = page->drop_zone();
}

void CloakerApp::build_decrypt_tab() {
    const FilePage* page = build_tab(decrypt_tab, decrypt_page(), &CloakerApp::on_decrypt_drop);
    decrypt_password_entry = page->password_entry();
    decrypt_drop = page->drop_zone();
}

FilePage* CloakerApp::build_tab(QWidget* tab, const PageDescription& page, DropHandler on_drop) {
    auto* filled = new FilePage(page.text, tab);
    connect_drop_zone(filled->drop_zone(), on_drop, page);
    return filled;
}

void CloakerApp::on_encrypt_drop(const PathList& paths) {
    // The window always proves what it wrote: it offers to delete the only other copy.
    run_drop(
        {encrypt_password_entry, encrypt_confirm_entry}, encrypt_page(),
        {Direction::encrypt, paths, encryption_folder, WhenFolderRefuses::fail, ReadBack::verify});
}

void CloakerApp::on_decrypt_drop(const PathList& paths) {
    // When "DecryptedFiles" cannot take a file, the plain file goes beside its ".enc" and the
    // box names it there.
    run_drop({decrypt_password_entry, nullptr}, decrypt_page(),
             {Direction::decrypt, paths, decryption_folder, WhenFolderRefuses::write_beside_input,
              ReadBack::verify});
}

void CloakerApp::run_drop(const PageEntries& entries, const PageDescription& page,
                          const BatchRequest& request) {
    const SecretBytes password = password_of(entries.password);
    if (!page.accepts(as_text(password))) {
        // No file is touched, and the entries keep their text for the user to mend.
        prompter->show_message(this, Prompter::Kind::warning, page.refusal_title,
                               page.refusal_text);
        return;
    }
    // A typing mistake in an encryption password would lock the files away for good.
    if (!confirmation_matches(entries.password, entries.confirmation, *prompter, this)) return;
    OutcomeView view{this, *prompter,
                     [this](const std::filesystem::path& source, const SourceRead& read) {
                         ask_delete_or_hide(source, read);
                     }};
    run_window_batch(jobs, request, as_text(password), page.show, view);
    entries.password->clear();
    if (entries.confirmation != nullptr) entries.confirmation->clear();
}

}  // namespace cloakwing
