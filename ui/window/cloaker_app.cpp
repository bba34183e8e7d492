#include "ui/window/cloaker_app.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <system_error>
#include <vector>

#include "core/console.h"
#include "core/files/hide_file.h"
#include "core/files/temporary_files.h"
#include "core/messages.h"
#include "ui/dialogs/delete_or_hide_dialog.h"
#include "ui/dialogs/dialog_cascade.h"
#include "ui/dialogs/focus_return.h"
#include "ui/pages/drop_zone.h"
#include "ui/pages/pages.h"
#include "ui/pages/password_entry.h"
#include "ui/qt_paths.h"
#include "ui/window/banner.h"
#include "ui/window/theme.h"
#include "ui/window/window_layout.h"

namespace cloakwing {
namespace {

Result<QImage> read_icon(const QString& path) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        return Failure::io(QStringLiteral("cannot read the window icon %1: %2")
                               .arg(path, reader.errorString())
                               .toStdString());
    }
    return image;
}

// Both the build folder and an installation show one file as icon and banner; decoding it
// once is a noticeable part of start-up.
Result<QPixmap> banner_for(const QString& banner_path, const QString& icon_path,
                           const QImage& icon) {
    const qreal ratio = qGuiApp->devicePixelRatio();  // for the sharpest screen there is
    if (QFileInfo(banner_path).canonicalFilePath() == QFileInfo(icon_path).canonicalFilePath()) {
        return banner_from_image(icon, banner_path, ratio);
    }
    return load_banner(banner_path, ratio);
}

Status make_folder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Made writable by its owner alone whatever the umask: a folder others may write to is
    // one the core refuses to write plaintext in.
    if (fs::create_directories(folder, error)) {
        fs::permissions(folder, fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, error);
    }
    if (error) {
        return Failure::io("cannot create the folder " + to_qstring(folder).toStdString() + ": " +
                           error.message());
    }
    return success();
}

// The cascade place each open delete-or-hide dialog was given, so a new one takes a place of
// its own. Kept as given: the window manager may shift a frame by its border.
constexpr char kCascadePlace[] = "cascade_place";

std::vector<QPoint> open_dialog_places(const QWidget* window) {
    std::vector<QPoint> places;
    for (const auto* dialog : window->findChildren<DeleteOrHideDialog*>()) {
        if (dialog->isVisible()) places.push_back(dialog->property(kCascadePlace).toPoint());
    }
    return places;
}

// Whenever a click could reach the open dialogs again (one in front of them went away), their
// buttons wait a moment first: the second click of a double-click meant for what was in front
// must not delete another file.
void hold_dialog_buttons(const QWidget* window) {
    for (auto* dialog : window->findChildren<DeleteOrHideDialog*>()) {
        if (dialog->isVisible()) dialog->hold_buttons();
    }
}

CascadeArea cascade_area(const QWidget* window, const QTabWidget* tabs) {
    const QWidget* zone = tabs->currentWidget()->findChild<DropZone*>();
    const QRect frame = window->frameGeometry(), inside = window->geometry();
    return {window->screen()->availableGeometry(), frame,
            zone != nullptr ? QRect(zone->mapToGlobal(QPoint(0, 0)), zone->size()) : QRect(),
            QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                     frame.right() - inside.right(), frame.bottom() - inside.bottom())};
}

}  // namespace

Result<std::unique_ptr<CloakerApp>> CloakerApp::create(const AppSetup& setup,
                                                       std::unique_ptr<Prompter> prompter) {
    auto icon = read_icon(setup.icon_path);
    if (!icon) return icon.failure();
    const auto encryption_folder = setup.working_folder / kEncryptionFolderName;
    const auto decryption_folder = setup.working_folder / kDecryptionFolderName;
    for (const auto& folder : {encryption_folder, decryption_folder}) {
        if (auto made = make_folder(folder); !made) return made.failure();
        // What a crash left there (plaintext, maybe) goes now, not at the next drop.
        remove_abandoned_temporaries(folder);
    }
    std::unique_ptr<CloakerApp> app(new CloakerApp(QIcon(QPixmap::fromImage(icon.value())),
                                                   encryption_folder, decryption_folder,
                                                   std::move(prompter)));
    app->create_widgets(banner_for(setup.banner_path, setup.icon_path, icon.value()));
    return app;
}

CloakerApp::CloakerApp(const QIcon& icon, std::filesystem::path encryption_folder_path,
                       std::filesystem::path decryption_folder_path,
                       std::unique_ptr<Prompter> prompter_in)
    : encryption_folder(std::move(encryption_folder_path)),
      decryption_folder(std::move(decryption_folder_path)),
      prompter(std::make_unique<FocusReturningPrompter>(std::move(prompter_in),
                                                        [this] {
                                                            hold_dialog_buttons(this);
                                                            return_focus(this, grab);
                                                        })),
      jobs(this, grab) {
    setObjectName(QStringLiteral("cloaker_app"));
    setWindowTitle(QStringLiteral("Cloakwing by"));
    setWindowIcon(icon);
    setFixedSize(kWindowWidth, kWindowHeight);
    setAttribute(Qt::WA_StyledBackground);
}

void CloakerApp::create_widgets(Result<QPixmap> banner) {
    if (banner) {
        logo = banner.value();
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("logo_banner"));
        // An image alone is read out as nothing, or as an unnamed graphic.
        label->setAccessibleName(QStringLiteral("Cloakwing logo"));
        label->setStyleSheet(QStringLiteral("background-color: white;"));
        label->setPixmap(logo);
        label->setGeometry(banner_geometry(logo.deviceIndependentSize().toSize()));
    } else {
        print_error_line(kLogoLoadErrorPrefix, banner.failure().text);
    }

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setGeometry(tabs_geometry());
    encrypt_tab = new QWidget;
    encrypt_tab->setObjectName(QStringLiteral("encrypt_tab"));
    tabs->addTab(encrypt_tab, QStringLiteral("\U0001F512 Encrypt"));
    decrypt_tab = new QWidget;
    decrypt_tab->setObjectName(QStringLiteral("decrypt_tab"));
    tabs->addTab(decrypt_tab, QStringLiteral("\U0001F513 Decrypt"));

    build_encrypt_tab();
    build_decrypt_tab();
    // A password typed as soon as the window is up goes where it is asked for, not to the
    // tab bar, which would otherwise be first to take the keyboard.
    encrypt_password_entry->setFocus(Qt::OtherFocusReason);
    // Last: set on the finished tree, the sheet is applied in one pass rather than to every
    // widget as it is added, which is cheaper at start-up.
    setStyleSheet(light_blue_style_sheet());
}

void CloakerApp::ask_delete_or_hide(const std::filesystem::path& file,
                                    std::optional<SourceRead> read) {
    auto* dialog = new DeleteOrHideDialog(
        this, file,
        [this, read = std::move(read)](const std::filesystem::path& original,
                                       OriginalAction action) {
            if (action == OriginalAction::remove && read &&
                !may_delete(original, *read, *prompter, this)) {
                return;
            }
            if (auto done = callback(original, action); !done) {
                const FailureNotice notice = failure_notice(original, action, done.failure());
                prompter->show_message(this, Prompter::Kind::warning, notice.title, notice.text);
            }
        });
    // Its contents' size: not yet shown, the dialog has no frame, and its frame is taken to
    // be the main window's.
    const QPoint place = cascade_position(cascade_area(this, tabs), dialog->size(),
                                          open_dialog_places(this), QCursor::pos(screen()));
    dialog->setProperty(kCascadePlace, place);
    dialog->move(place);
    connect(dialog, &QDialog::finished, this, [this] { hold_dialog_buttons(this); });
    dialog->show();
    dialog->activateWindow();
    grab.grab(dialog);
}

void CloakerApp::connect_drop_zone(DropZone* zone, DropHandler on_drop,
                                   const PageDescription& page) {
    connect(zone, &DropZone::files_dropped, this, on_drop, Qt::QueuedConnection);
    connect(
        zone, &DropZone::activated, this,
        [this, on_drop, &page] {
            const QStringList files =
                prompter->choose_files(this, page.chooser_title, page.chooser_filter);
            if (!files.isEmpty()) (this->*on_drop)(to_paths(files));
        },
        Qt::QueuedConnection);
}

}  // namespace cloakwing
