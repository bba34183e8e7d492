#include "tests/ui/support/ui_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <stdexcept>

#include "core/file_operations.h"
#include "ui/pages/password_entry.h"
#include "ui/qt_paths.h"

namespace cloakwing::testing {

Workspace::Workspace() : root_(dir_.path()) {}

fs::path Workspace::file(const QString& name, const QByteArray& content) const {
    const fs::path path = root_ / to_path(name);
    fs::create_directories(path.parent_path());
    testing_support::write_file(path, content.toStdString());
    return path;
}

fs::path Workspace::folder(const QString& name) const {
    const fs::path path = root_ / to_path(name);
    fs::create_directories(path);
    return path;
}

fs::path Workspace::png(const QString& name, QSize size) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const fs::path path = root_ / to_path(name);
    if (!image.save(qs(path), "PNG")) throw std::runtime_error("cannot write test image");
    return path;
}

QStringList Workspace::entries(const fs::path& folder) const {
    QStringList names;
    for (const std::string& name : testing_support::listing(folder))
        names.append(QString::fromStdString(name));
    return names;
}

OpenApp open_app(const Workspace& workspace, const QString& banner_path) {
    auto prompter = std::make_unique<RecordingPrompter>();
    RecordingPrompter* recorder = prompter.get();
    const QString icon = qs(workspace.png(QStringLiteral("icon.png"), {32, 32}));
    auto app = CloakerApp::create(
        AppSetup{workspace.root(), icon, banner_path.isEmpty() ? icon : banner_path},
        std::move(prompter));
    if (!app) throw std::runtime_error("window failed: " + app.failure().text);
    return {std::move(app).value(), recorder};
}

QLineEdit* entry(CloakerApp& app, const char* name) {
    auto* found = app.findChild<QLineEdit*>(QString::fromLatin1(name));
    if (found == nullptr) throw std::runtime_error(std::string("no entry ") + name);
    return found;
}

QWidget* zone(CloakerApp& app, const char* name) {
    auto* found = app.findChild<QWidget*>(QString::fromLatin1(name));
    if (found == nullptr) throw std::runtime_error(std::string("no drop zone ") + name);
    return found;
}

void drop_files(QWidget* target, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    drop_urls(target, urls);
}

void drop_urls(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The window handles a drop once the drop itself has returned.
    QCoreApplication::processEvents();
}

void type_password(QLineEdit* entry, const QString& text) {
    entry->clear();
    // A character no key of a US keyboard makes comes as a key press carrying its text, as a
    // keyboard layout or an input method hands it over; both halves of a surrogate pair at once.
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = text.at(at).isHighSurrogate() ? 2 : 1;
        const QString character = text.mid(at, length);
        if (length == 1 && character.at(0).unicode() < 0x80) {
            QTest::keyClicks(entry, character);
        } else {
            QTest::sendKeyEvent(QTest::Click, entry, Qt::Key_unknown, character, Qt::NoModifier);
        }
        at += length;
    }
}

QString typed_text(const QLineEdit* entry) {
    const auto* password_entry = qobject_cast<const PasswordEntry*>(entry);
    if (password_entry == nullptr) throw std::runtime_error("not a password entry");
    const SecretBytes password = password_entry->password();
    return QString::fromUtf8(reinterpret_cast<const char*>(password.data()),
                             static_cast<qsizetype>(password.size()));
}

void type_encryption_password(CloakerApp& app, const QString& text) {
    type_password(entry(app, "encrypt_password_entry"), text);
    type_password(entry(app, "encrypt_confirm_entry"), text);
}

void click_button(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
    if (button == nullptr) throw std::runtime_error(std::string("no button ") + name);
    // A dialog's buttons take clicks only a moment after it appears, as a person's would.
    if (!QTest::qWaitFor([button] { return button->isEnabled(); })) {
        throw std::runtime_error(std::string("button takes no clicks: ") + name);
    }
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

QString qs(const fs::path& path) { return to_qstring(path); }

fs::path sealed_copy(const fs::path& plain, const fs::path& folder) {
    auto result = encrypt_file(plain, kStrong.toStdString(), folder);
    if (!result.succeeded()) throw std::runtime_error("test encryption failed: " + result.reason);
    fs::remove(plain);
    return result.written;
}

}  // namespace cloakwing::testing
