#pragma once
// ui/: the window over the core. Paths cross between Qt and the core here, for every folder
// of it: ui/window over ui/pages over ui/jobs over ui/dialogs.
//
// Paths cross between Qt (QString) and the core (std::filesystem) as UTF-8, so names with
// blanks, braces or non-ASCII letters keep every character.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <vector>

namespace cloakwing {

// Files handed to the window, in the order they came.
using PathList = std::vector<std::filesystem::path>;

std::filesystem::path to_path(const QString& text);
PathList to_paths(const QStringList& texts);
// Bytes that are no UTF-8 show as replacement signs; the path itself keeps them.
QString to_qstring(const std::filesystem::path& path);

// A path or a file's name as the user is shown it, in boxes, dialogs and the progress window:
// controls, bidirectional and zero-width characters written as escapes (printable() of the
// core), so "invoice_\u202Efdp.exe" cannot pass for a PDF and a line break in a name cannot
// pass for the end of it.
QString shown_path(const std::filesystem::path& path);
QString shown_name(const std::filesystem::path& path);
// The same for a text that holds a name already (a job's title).
QString shown_text(const QString& text);

// The file a local URL names, its name's bytes exactly as the file system holds them: a name
// that is no UTF-8 (from an older system or a camera) still names its own file.
std::filesystem::path path_of_url(const QUrl& url);

}  // namespace cloakwing
