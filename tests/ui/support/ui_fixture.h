#pragma once
// A main window over a scratch working folder, and ways to hand it input as a user would.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "tests/support/test_files.h"
#include "tests/ui/support/recording_prompter.h"
#include "ui/window/cloaker_app.h"

class QLineEdit;

namespace cloakwing::testing {

namespace fs = std::filesystem;

class Workspace {
  public:
    Workspace();
    const fs::path& root() const { return root_; }
    fs::path file(const QString& name, const QByteArray& content = "plain text\n") const;
    fs::path folder(const QString& name) const;
    fs::path png(const QString& name, QSize size) const;
    // Every file and folder under `folder`, hidden ones (temporaries) included.
    QStringList entries(const fs::path& folder) const;

  private:
    testing_support::ScratchFolder dir_;
    fs::path root_;
};

struct OpenApp {
    std::unique_ptr<CloakerApp> app;
    RecordingPrompter* prompter;  // owned by the app
};

// Builds the window (without showing it) with the workspace as working folder.
OpenApp open_app(const Workspace& workspace, const QString& banner_path = {});

QLineEdit* entry(CloakerApp& app, const char* name);
QWidget* zone(CloakerApp& app, const char* name);

// Delivers a drag-enter and a drop carrying `paths` as file URLs, then lets the window act.
void drop_files(QWidget* target, const QStringList& paths);
void drop_urls(QWidget* target, const QList<QUrl>& urls);
void type_password(QLineEdit* entry, const QString& text);
// The password an entry holds, as the window reads it; its own text is placeholders only.
QString typed_text(const QLineEdit* entry);
// Types `text` into the Encrypt page's entry and into its confirmation, as a user does
// before dropping files to encrypt.
void type_encryption_password(CloakerApp& app, const QString& text);
// Clicks the push button called `name` inside `window` once it takes clicks, then lets the
// window act.
void click_button(QWidget* window, const char* name);

QString qs(const fs::path& path);

// Passwords that pass the encryption rule; kStrong is the one test files are sealed with.
inline const QString kStrong =
    QString::fromUtf8(testing_support::kPassword.data(), testing_support::kPassword.size());
inline const QString kWrong = QStringLiteral("Wrong!99");

// Encrypts `plain` into `folder` with kStrong and removes `plain`; returns the .enc path.
fs::path sealed_copy(const fs::path& plain, const fs::path& folder);

}  // namespace cloakwing::testing
