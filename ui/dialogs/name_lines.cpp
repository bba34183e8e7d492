#include "ui/dialogs/name_lines.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace cloakwing {
namespace {

// A backslash separates folders on Windows only; elsewhere it is part of a name, or starts an
// escape in a shown name ("\u202E"), which a break would cut into two halves meaning nothing.
qsizetype last_separator(const QString& line) {
#if defined(Q_OS_WIN)
    return std::max(line.lastIndexOf(QLatin1Char('/')), line.lastIndexOf(QLatin1Char('\\')));
#else
    return line.lastIndexOf(QLatin1Char('/'));
#endif
}

}  // namespace

QStringList name_lines(const QString& name, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1;
         start = end, end = characters.toNextBoundary()) {
        const QString character = name.mid(start, end - start);
        if (!line.isEmpty() && metrics.horizontalAdvance(line + character) > width) {
            // Back to just after the last folder separator, or to just after the last blank if
            // that leaves the line more than half full: a path reads best a folder a line.
            const qsizetype separator = last_separator(line);
            const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
            const qsizetype after =
                separator >= 0 ? separator : (blank > line.size() / 2 ? blank : -1);
            if (after >= 0) {
                lines.append(line.left(after + 1));
                line = line.mid(after + 1);
            } else {
                lines.append(line);
                line.clear();
            }
        }
        line += character;
    }
    lines.append(line);
    return lines;
}

QString text_in_lines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        lines += name_lines(line, metrics, width);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace cloakwing
