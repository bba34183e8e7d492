#pragma once
// ui/pages: the two tab pages, their drop zones and what they do with the files dropped on
// them: judge the password and hand the list to the core's batch.
//
// One tab page: a caption, a masked password entry and a drop zone, stacked and centred. The
// Encrypt and Decrypt pages are the same shape with their own texts.

#include <QString>
#include <QWidget>

#include "core/base/secret_bytes.h"

class QLineEdit;

namespace cloakwing {

class DropZone;

struct FilePageText {
    QString caption;
    QString entry_name;  // object names, by which tests find the widgets
    QString entry_accessible_name;
    QString drop_text;
    QString drop_name;
    QString drop_accessible_name;
};

class FilePage final : public QWidget {
    Q_OBJECT
  public:
    // Fills `tab`, which owns the page from then on.
    FilePage(const FilePageText& text, QWidget* tab);

    QLineEdit* password_entry() const { return entry_; }
    DropZone* drop_zone() const { return drop_; }

  private:
    QLineEdit* entry_;
    DropZone* drop_;
};

// The entry's text as UTF-8, in a buffer that is wiped when the drop has been handled.
SecretBytes password_of(const QLineEdit* entry);

}  // namespace cloakwing
