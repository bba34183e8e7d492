#pragma once
// The Encrypt and Decrypt pages as descriptions: what each says, what its file chooser offers,
// and what it shows for each file dropped on it. encrypt_page.cpp and decrypt_page.cpp hold one
// each; the window builds both the same way.

#include <QString>
#include <string_view>

#include "ui/jobs/window_batch.h"
#include "ui/pages/file_page.h"

namespace cloakwing {

struct PageDescription {
    FilePageText text;
    // The page's password rule, and the warning box for a password it refuses.
    bool (*accepts)(std::string_view password_utf8);
    QString refusal_title;
    QString refusal_text;
    QString chooser_title;  // the file chooser a click on the drop zone opens
    QString chooser_filter;
    ShowOutcome show;  // a box for each file, a dialog for each that went through
};

const PageDescription& encrypt_page();
const PageDescription& decrypt_page();

// What both pages show for a file that went through: the delete-or-hide dialog for its source
// (which was `done`, "encrypted" or "decrypted"), then a box titled `title` naming the output,
// with `why_there` as its informative text when the output is not where it was meant to go.
void show_saved(const FileReport& report, OutcomeView& view, const QString& done,
                const QString& title, const QString& why_there = QString());

}  // namespace cloakwing
