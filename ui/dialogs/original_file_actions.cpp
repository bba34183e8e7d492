#include "ui/dialogs/original_file_actions.h"

#include <string>
#include <system_error>

#include "core/console.h"
#include "core/files/file_names.h"
#include "core/files/hide_file.h"
#include "core/files/system_reason.h"
#include "core/messages.h"
#include "ui/qt_paths.h"

namespace cloakwing {
namespace {

Status remove_file(const std::filesystem::path& file) {
    std::error_code error;
    // remove() answers false without an error for a file that has already gone: for the
    // user that is still a delete that did not happen.
    if (std::filesystem::remove(file, error)) return success();
    return Failure::io(error
                           ? system_reason(error)
                           : std::make_error_code(std::errc::no_such_file_or_directory).message());
}

QString as_sentence(const std::string& reason) {
    QString text = QString::fromStdString(reason);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

// What the user has to know about the file after the failure, so nobody takes a plaintext
// original for gone when it is not.
QString what_became_of(const std::filesystem::path& file, OriginalAction action) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return action == OriginalAction::remove
                   ? QStringLiteral("It was no longer there: if it was moved, it was not deleted.")
                   : QStringLiteral("It was no longer there: if it was moved, it is not hidden.");
    }
    return action == OriginalAction::remove ? QStringLiteral("The file is still there.")
                                            : QStringLiteral("The file is still visible.");
}

}  // namespace

Status callback(const std::filesystem::path& file, OriginalAction action) {
    const bool removing = action == OriginalAction::remove;
    Status done = removing ? remove_file(file) : hide_file(file);
    if (!done) {
        print_error_line(removing ? kDeleteErrorPrefix : kHideErrorPrefix,
                         done.failure().text + ": " + utf8_of(file));
    }
    return done;
}

FailureNotice failure_notice(const std::filesystem::path& file, OriginalAction action,
                             const Failure& failure) {
    const bool removing = action == OriginalAction::remove;
    return {
        removing ? QStringLiteral("Delete error") : QStringLiteral("Hide error"),
        QStringLiteral("%1\n%2\n\n%3\n%4")
            .arg(removing ? QStringLiteral("Could not delete") : QStringLiteral("Could not hide"),
                 shown_path(file), as_sentence(failure.text), what_became_of(file, action))};
}

}  // namespace cloakwing
