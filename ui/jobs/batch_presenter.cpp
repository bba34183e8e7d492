/*
 * Helpers around handling a drop: they turn the password entry and the dropped names into the
 * types the core works with, and word the box that follows a Cancel.
 */
#include "ui/jobs/batch_presenter.h"

#include <openssl/crypto.h>

#include <QLineEdit>

#include "ui/dialogs/prompter.h"

namespace cloakwing {

SecretBytes password_of(const QLineEdit* entry) {
    QByteArray utf8 = entry->text().toUtf8();
    SecretBytes password(utf8.cbegin(), utf8.cend());
    // Wiped after the copy above is made, since this plain buffer would otherwise return to the
    // heap with the password still in it.
    OPENSSL_cleanse(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return password;
}

std::vector<std::filesystem::path> to_paths(const QStringList& paths) {
    std::vector<std::filesystem::path> converted;
    converted.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) converted.push_back(to_path(path));
    return converted;
}

void tell_not_processed(Prompter& prompter, QWidget* window, int count) {
    if (count == 0) return;
    prompter.show_message(window, Prompter::Kind::information, QStringLiteral("Cancelled"),
                          count == 1 ? QStringLiteral("1 file was not processed.")
                                     : QStringLiteral("%1 files were not processed.").arg(count));
}

}  // namespace cloakwing
