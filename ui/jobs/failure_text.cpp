#include "ui/jobs/failure_text.h"

#include <QDir>

#include "core/messages.h"
#include "ui/qt_paths.h"

namespace cloakwing {

QString failure_reason(const FileOutcome& outcome) {
    if (outcome.kind == FileOutcome::Kind::wrong_password_or_damaged) {
        return QString::fromUtf8(kWrongPasswordOrDamageText);
    }
    return QString::fromStdString(outcome.reason);
}

QString what_is_there(const FileOutcome& outcome) {
    QString text = QString::fromStdString(outcome.what_is_there);
    if (text.isEmpty()) return text;
    text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

std::string failure_line(const std::filesystem::path& file, const FileOutcome& outcome) {
    // A missing or unreadable input's reason already says "cannot open <file>: ...".
    if (outcome.kind == FileOutcome::Kind::not_a_file) return failure_reason(outcome).toStdString();
    // Bytes that are no UTF-8 reach the console as replacement signs, as on screen.
    return (QDir::toNativeSeparators(to_qstring(file)) + QStringLiteral(": ") +
            failure_reason(outcome))
        .toStdString();
}

}  // namespace cloakwing
