#include "ui/dialogs/name_lines.h"

#include <QTextBoundaryFinder>

namespace cloakwing {

QStringList name_lines(const QString& name, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1;
         start = end, end = characters.toNextBoundary()) {
        const QString character = name.mid(start, end - start);
        if (!line.isEmpty() && metrics.horizontalAdvance(line + character) > width) {
            // Back to just after the last blank, if that leaves the line more than half full.
            const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
            if (blank > line.size() / 2) {
                lines.append(line.left(blank + 1));
                line = line.mid(blank + 1);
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

}  // namespace cloakwing
