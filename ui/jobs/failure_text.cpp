#include "ui/jobs/failure_text.h"

#include "core/files/file_names.h"
#include "core/messages.h"
#include "ui/qt_paths.h"

namespace cloakwing {
namespace {

std::string reason_of(const FileOutcome& outcome) {
    if (outcome.kind == FileOutcome::Kind::wrong_password_or_damaged) {
        return std::string(kWrongPasswordOrDamageText);
    }
    return outcome.reason;
}

// A clause of the core's ("it is a socket") as a sentence of its own.
QString as_sentence(QString text) {
    if (text.isEmpty()) return text;
    text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

}  // namespace

QString failure_reason(const FileOutcome& outcome) {
    // The box's own text says this already: "Failed to decrypt (wrong password or ...)".
    if (outcome.kind == FileOutcome::Kind::wrong_password_or_damaged) return {};
    // A reason may name the file ("cannot open <file>: ..."), so it is shown as a name is.
    return shown_text(QString::fromStdString(outcome.reason));
}

QString what_is_there(const FileOutcome& outcome) {
    return as_sentence(QString::fromStdString(outcome.what_is_there));
}

QString warning_text(const FileOutcome& outcome) {
    // It names a file beside the output, so it is shown as a name is.
    return as_sentence(shown_text(QString::fromStdString(outcome.warning)));
}

std::string failure_line(const std::filesystem::path& file, const FileOutcome& outcome) {
    // A missing or unreadable input's reason already says "cannot open <file>: ...".
    if (outcome.kind == FileOutcome::Kind::not_a_file) return reason_of(outcome);
    // The path's own bytes, as the command line prints them: the console line escapes them.
    return utf8_of(std::filesystem::path(file).make_preferred()) + ": " + reason_of(outcome);
}

}  // namespace cloakwing
