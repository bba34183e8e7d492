// The Encrypt and Decrypt pages of CloakerApp and what happens when files land on them.

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <system_error>

#include "cloaker_app.h"
#include "console.h"
#include "drop_zone.h"
#include "error_prefixes.h"
#include "file_io.h"
#include "password_rules.h"
#include "qt_paths.h"
#include "secret_bytes.h"

namespace cloakwing {
namespace {

struct PageWidgets {
    QLineEdit* entry;
    DropZone* drop;
};

struct PageText {
    QString caption;
    QString entry_name;
    QString entry_accessible_name;
    QString drop_text;
    QString drop_name;
    QString drop_accessible_name;
};

PageWidgets build_page(QWidget* page, const PageText& text) {
    auto* caption = new QLabel(text.caption, page);
    caption->setFont(QFont(QStringLiteral("Arial"), 12));

    auto* entry = new QLineEdit(page);
    entry->setObjectName(text.entry_name);
    entry->setAccessibleName(text.entry_accessible_name);
    entry->setEchoMode(QLineEdit::Password);
    entry->setFixedWidth(250);

    auto* drop = new DropZone(text.drop_text, page);
    drop->setObjectName(text.drop_name);
    drop->setAccessibleName(text.drop_accessible_name);
    drop->setAccessibleDescription(
        QStringLiteral("Drop files here, or press Enter to choose them."));

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(15);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    column->addSpacing(5);
    column->addWidget(entry, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    column->addWidget(drop, 0, Qt::AlignHCenter);
    column->addSpacing(30);
    column->addStretch(1);
    return {entry, drop};
}

bool is_existing_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The entry's text as UTF-8, in a buffer that is wiped when the drop has been handled.
SecretBytes password_of(const QLineEdit* entry) {
    QByteArray utf8 = entry->text().toUtf8();
    SecretBytes password(utf8.cbegin(), utf8.cend());
    OPENSSL_cleanse(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return password;
}

}  // namespace

void CloakerApp::build_encrypt_tab() {
    const PageWidgets widgets =
        build_page(encrypt_tab,
                   {QStringLiteral("Password (8 chars, 1 uppercase, 1 special):"),
                    QStringLiteral("encrypt_password_entry"), QStringLiteral("Encryption password"),
                    QStringLiteral("\U0001F512  Drag files here to encrypt"),
                    QStringLiteral("encrypt_drop"), QStringLiteral("Files to encrypt")});
    encrypt_password_entry = widgets.entry;
    encrypt_drop = widgets.drop;
    // Queued: the drop (or click) finishes first, so the file manager is not kept waiting
    // while message boxes and jobs run.
    connect(encrypt_drop, &DropZone::files_dropped, this, &CloakerApp::on_encrypt_drop,
            Qt::QueuedConnection);
    connect(encrypt_drop, &DropZone::activated, this, &CloakerApp::choose_files_to_encrypt,
            Qt::QueuedConnection);
}

void CloakerApp::build_decrypt_tab() {
    const PageWidgets widgets =
        build_page(decrypt_tab,
                   {QStringLiteral("Enter password to decrypt:"),
                    QStringLiteral("decrypt_password_entry"), QStringLiteral("Decryption password"),
                    QStringLiteral("\U0001F513  Drag .enc files here to decrypt"),
                    QStringLiteral("decrypt_drop"), QStringLiteral("Encrypted files to decrypt")});
    decrypt_password_entry = widgets.entry;
    decrypt_drop = widgets.drop;
    connect(decrypt_drop, &DropZone::files_dropped, this, &CloakerApp::on_decrypt_drop,
            Qt::QueuedConnection);
    connect(decrypt_drop, &DropZone::activated, this, &CloakerApp::choose_files_to_decrypt,
            Qt::QueuedConnection);
}

void CloakerApp::choose_files_to_encrypt() {
    const QStringList files = prompter->choose_files(
        this, QStringLiteral("Choose files to encrypt"), QStringLiteral("All files (*)"));
    if (!files.isEmpty()) on_encrypt_drop(files);
}

void CloakerApp::choose_files_to_decrypt() {
    const QStringList files =
        prompter->choose_files(this, QStringLiteral("Choose files to decrypt"),
                               QStringLiteral("Encrypted files (*.enc);;All files (*)"));
    if (!files.isEmpty()) on_decrypt_drop(files);
}

void CloakerApp::on_encrypt_drop(const QStringList& paths) {
    const SecretBytes password = password_of(encrypt_password_entry);
    if (!is_password_strong(as_text(password))) {
        prompter->show_message(
            this, Prompter::Kind::warning, QStringLiteral("Weak Password"),
            QStringLiteral("Password must be 8 chars, with 1 uppercase and 1 special."));
        return;
    }
    for (const QString& path : paths) {
        const std::filesystem::path file = to_path(path);
        if (!is_existing_file(file)) continue;
        auto encrypted = jobs.run(QStringLiteral("Encrypting %1").arg(to_qstring(file.filename())),
                                  [&](const ProgressFn& progress) {
                                      return try_encrypt_file(file, as_text(password),
                                                              encryption_folder, progress);
                                  });
        if (encrypted) {
            ask_delete_or_hide(file);
            prompter->show_message(this, Prompter::Kind::information, QStringLiteral("Encrypted"),
                                   QStringLiteral("Saved to:\n") + to_qstring(encrypted.value()));
            continue;
        }
        // Cancel stops this file and the rest of the list; it is no failure to report.
        if (encrypted.failure().kind == Failure::Kind::cancelled) break;
        print_error_line(kEncryptionErrorPrefix, encrypted.failure().text);
        prompter->show_message(this, Prompter::Kind::error, QStringLiteral("Error"),
                               QStringLiteral("Failed to encrypt:\n") + shown(path));
    }
    encrypt_password_entry->clear();
}

void CloakerApp::on_decrypt_drop(const QStringList& paths) {
    const SecretBytes password = password_of(decrypt_password_entry);
    if (!meets_decryption_minimum(as_text(password))) {
        prompter->show_message(this, Prompter::Kind::warning, QStringLiteral("Missing"),
                               QStringLiteral("Please enter a password."));
        return;
    }
    for (const QString& path : paths) {
        const std::filesystem::path file = to_path(path);
        if (!is_existing_file(file) || !is_encrypted_file_name(name_of(file))) {
            prompter->show_message(this, Prompter::Kind::warning, QStringLiteral("Invalid file"),
                                   QStringLiteral("Not an encrypted file: ") + shown(path));
            continue;
        }
        auto decrypted = jobs.run(QStringLiteral("Decrypting %1").arg(to_qstring(file.filename())),
                                  [&](const ProgressFn& progress) {
                                      return try_decrypt_into_folder(file, as_text(password),
                                                                     decryption_folder, progress);
                                  });
        if (decrypted) {
            // A failed move leaves the file beside the .enc, and the box says so by its path.
            if (const auto& move_failure = decrypted.value().move_failure) {
                print_error_line(kMoveErrorPrefix, move_failure->text);
            }
            ask_delete_or_hide(file);
            prompter->show_message(
                this, Prompter::Kind::information, QStringLiteral("Decrypted"),
                QStringLiteral("Saved to:\n") + to_qstring(decrypted.value().path));
            continue;
        }
        if (decrypted.failure().kind == Failure::Kind::cancelled) break;
        print_error_line(kDecryptionErrorPrefix, decrypted.failure().text);
        prompter->show_message(
            this, Prompter::Kind::error, QStringLiteral("Error"),
            QStringLiteral("Failed to decrypt (wrong password or corrupted file):\n") +
                shown(path));
    }
    decrypt_password_entry->clear();
}

}  // namespace cloakwing
