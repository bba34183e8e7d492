#pragma once
// ui/: the Qt window over the core. ui/window: the main window, its banner, theme and start-up;
// ui/pages, ui/dialogs and ui/jobs below it.
//
// The main window: banner, Encrypt and Decrypt tabs, and the delete-or-hide dialogs it opens.

#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/base/result.h"
#include "core/base/secret_bytes.h"
#include "core/batch/batch.h"
#include "ui/dialogs/delete_check.h"
#include "ui/dialogs/input_grab.h"
#include "ui/dialogs/prompter.h"
#include "ui/jobs/file_job.h"
#include "ui/jobs/window_batch.h"
#include "ui/qt_paths.h"

class QTabWidget;

namespace cloakwing {

class DropZone;
class FilePage;
class PasswordEntry;
struct PageDescription;

// What start-up settles before the window is built.
struct AppSetup {
    std::filesystem::path working_folder;  // the two output folders are made here
    QString icon_path;
    QString banner_path;
};

class CloakerApp final : public QWidget {
    Q_OBJECT
  public:
    // Fails, before anything is shown, when the icon cannot be read or a folder not made.
    static Result<std::unique_ptr<CloakerApp>> create(const AppSetup& setup,
                                                      std::unique_ptr<Prompter> prompter);

    // Opens a dialog for `file` that takes the input grab, and returns at once. With `read`,
    // Delete first checks that the file is still what was processed.
    void ask_delete_or_hide(const std::filesystem::path& file,
                            std::optional<SourceRead> read = std::nullopt);

    InputGrab& input_grab() { return grab; }
    const std::filesystem::path& encryption_folder_path() const { return encryption_folder; }
    const std::filesystem::path& decryption_folder_path() const { return decryption_folder; }

  public slots:
    void on_encrypt_drop(const cloakwing::PathList& paths);
    void on_decrypt_drop(const cloakwing::PathList& paths);

  private:
    CloakerApp(const QIcon& icon, std::filesystem::path encryption_folder,
               std::filesystem::path decryption_folder, std::unique_ptr<Prompter> prompter);
    void create_widgets(Result<QPixmap> banner);
    void build_encrypt_tab();
    void build_decrypt_tab();
    using DropHandler = void (CloakerApp::*)(const PathList&);
    // Fills `tab` with the page `page` describes; its entry and its drop zone.
    FilePage* build_tab(QWidget* tab, const PageDescription& page, DropHandler on_drop);
    // Drops, and files chosen after a click, reach the page's handler queued: the drop
    // finishes first, so the file manager is not kept waiting while boxes and jobs run.
    void connect_drop_zone(DropZone* zone, DropHandler on_drop, const PageDescription& page);
    // Judges the password in `entry` by the page's rule, runs the drop's files and shows each
    // outcome the page's way; the entry is cleared once the whole list is done.
    // A page's password entry and, where it asks twice, its confirmation.
    struct PageEntries {
        PasswordEntry* password;
        PasswordEntry* confirmation;
    };
    void run_drop(const PageEntries& entries, const PageDescription& page,
                  const BatchRequest& request);

    std::filesystem::path encryption_folder;
    std::filesystem::path decryption_folder;
    QPixmap logo;
    QTabWidget* tabs = nullptr;
    QWidget* encrypt_tab = nullptr;
    QWidget* decrypt_tab = nullptr;
    PasswordEntry* encrypt_password_entry = nullptr;
    PasswordEntry* encrypt_confirm_entry = nullptr;
    DropZone* encrypt_drop = nullptr;
    PasswordEntry* decrypt_password_entry = nullptr;
    DropZone* decrypt_drop = nullptr;

    std::unique_ptr<Prompter> prompter;
    InputGrab grab;
    FileJob jobs;
};

}  // namespace cloakwing
