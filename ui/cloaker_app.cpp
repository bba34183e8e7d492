#include "cloaker_app.h"

#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QTabWidget>
#include <system_error>

#include "banner.h"
#include "console.h"
#include "delete_or_hide_dialog.h"
#include "error_prefixes.h"
#include "qt_paths.h"
#include "theme.h"

namespace cloakwing {
namespace {

constexpr int kWindowWidth = 620;
constexpr int kWindowHeight = 520;

Result<QIcon> read_icon(const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        return Failure::io(QStringLiteral("cannot read the window icon %1: %2")
                               .arg(path, reader.errorString())
                               .toStdString());
    }
    return QIcon(QPixmap::fromImage(image));
}

Status make_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return Failure::io("cannot create the folder " + to_qstring(folder).toStdString() + ": " +
                           error.message());
    }
    return success();
}

// Places `widget` with its centre at a fraction of the window's fixed size.
void place_centred(QWidget* widget, double relative_x, double relative_y) {
    const QSize size = widget->size();
    widget->move(static_cast<int>(relative_x * kWindowWidth) - size.width() / 2,
                 static_cast<int>(relative_y * kWindowHeight) - size.height() / 2);
}

}  // namespace

Result<std::unique_ptr<CloakerApp>> CloakerApp::create(const AppSetup& setup,
                                                       std::unique_ptr<Prompter> prompter) {
    auto icon = read_icon(setup.icon_path);
    if (!icon) return icon.failure();
    const auto encryption_folder = setup.working_folder / "EncryptedFiles";
    const auto decryption_folder = setup.working_folder / "DecryptedFiles";
    for (const auto& folder : {encryption_folder, decryption_folder}) {
        if (auto made = make_folder(folder); !made) return made.failure();
    }
    std::unique_ptr<CloakerApp> app(
        new CloakerApp(icon.value(), encryption_folder, decryption_folder, std::move(prompter)));
    app->create_widgets(setup.banner_path);
    return app;
}

CloakerApp::CloakerApp(const QIcon& icon, std::filesystem::path encryption_folder_path,
                       std::filesystem::path decryption_folder_path,
                       std::unique_ptr<Prompter> prompter_in)
    : encryption_folder(std::move(encryption_folder_path)),
      decryption_folder(std::move(decryption_folder_path)),
      prompter(std::move(prompter_in)),
      jobs(this, grab) {
    setObjectName(QStringLiteral("cloaker_app"));
    setWindowTitle(QStringLiteral("Cloakwing by"));
    setWindowIcon(icon);
    setFixedSize(kWindowWidth, kWindowHeight);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(light_blue_style_sheet());
}

void CloakerApp::create_widgets(const QString& banner_path) {
    // Not shown yet, so not laid out: the width reported now is the placeholder 1.
    const int reported_width = isVisible() ? width() : 1;
    if (auto banner = load_banner(banner_path, reported_width); banner) {
        logo = banner.value();
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("logo_banner"));
        label->setStyleSheet(QStringLiteral("background-color: white;"));
        label->setPixmap(logo);
        label->resize(logo.size());
        place_centred(label, 0.5, 0.07);
    } else {
        print_error_line(kLogoLoadErrorPrefix, banner.failure().text);
    }

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->resize(580, 460);
    place_centred(tabs, 0.5, 0.6);
    encrypt_tab = new QWidget;
    encrypt_tab->setObjectName(QStringLiteral("encrypt_tab"));
    tabs->addTab(encrypt_tab, QStringLiteral("\U0001F512 Encrypt"));
    decrypt_tab = new QWidget;
    decrypt_tab->setObjectName(QStringLiteral("decrypt_tab"));
    tabs->addTab(decrypt_tab, QStringLiteral("\U0001F513 Decrypt"));

    build_encrypt_tab();
    build_decrypt_tab();
}

void CloakerApp::ask_delete_or_hide(const std::filesystem::path& file) {
    auto* dialog = new DeleteOrHideDialog(this, file, &callback);
    dialog->show();
    dialog->activateWindow();
    grab.grab(dialog);
}

}  // namespace cloakwing
