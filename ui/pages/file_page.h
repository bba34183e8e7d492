#pragma once
// ui/pages: the two tab pages, their drop zones and what they do with the files dropped on
// them: judge the password and hand the list to the core's batch.
//
// One tab page: a caption, a masked password entry and a drop zone, stacked and centred. The
// Encrypt and Decrypt pages are the same shape with their own texts; the Encrypt page also
// asks for the password a second time, since a typo there seals a file no one can open.

#include <QString>
#include <QWidget>

#include "core/base/secret_bytes.h"
#include "ui/pages/password_entry.h"

namespace cloakwing {

class DropZone;
class Prompter;

// The second entry of a page that asks for the password twice; none where `entry_name` is
// empty.
struct ConfirmationText {
    QString caption;
    QString entry_name;
    QString entry_accessible_name;
};

struct FilePageText {
    QString caption;
    QString entry_name;  // object names, by which tests find the widgets
    QString entry_accessible_name;
    // The password rule in words, read out with both entries: the caption says it only to
    // the eye, shortened.
    QString entry_description;
    QString drop_text;
    QString drop_name;
    QString drop_accessible_name;
    ConfirmationText confirmation = {};
};

class FilePage final : public QWidget {
    Q_OBJECT
  public:
    // Fills `tab`, which owns the page from then on.
    FilePage(const FilePageText& text, QWidget* tab);

    PasswordEntry* password_entry() const { return entry_; }
    // Null on a page that asks once.
    PasswordEntry* confirmation_entry() const { return confirmation_; }
    DropZone* drop_zone() const { return drop_; }

  private:
    PasswordEntry* entry_;
    PasswordEntry* confirmation_ = nullptr;
    DropZone* drop_;
};

// The entry's password as UTF-8, in a buffer that is wiped when the drop has been handled.
SecretBytes password_of(const PasswordEntry* entry);

// Whether the two entries hold the same password. When they do not, shows the warning box
// that says so and nothing was done; both entries keep their text, for the user to see which
// one to retype.
[[nodiscard]] bool confirmation_matches(const PasswordEntry* entry,
                                        const PasswordEntry* confirmation, Prompter& prompter,
                                        QWidget* window);

}  // namespace cloakwing
