#include "drop_loop.h"

#include <QLineEdit>
#include <openssl/crypto.h>

#include "prompter.h"

namespace cloakwing {

SecretBytes password_of(const QLineEdit* entry) {
    QByteArray utf8 = entry->text().toUtf8();
    SecretBytes password(utf8.cbegin(), utf8.cend());
    OPENSSL_cleanse(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return password;
}

void tell_not_processed(Prompter& prompter, QWidget* window, int count) {
    if (count == 0) return;
    prompter.show_message(window, Prompter::Kind::information, QStringLiteral("Cancelled"),
                          count == 1 ? QStringLiteral("1 file was not processed.")
                                     : QStringLiteral("%1 files were not processed.").arg(count));
}

}  // namespace cloakwing
