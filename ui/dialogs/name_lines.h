#pragma once
// A file name or a path laid out whole over as many lines as a width needs: broken after a
// blank or a folder separator where one is near, else between any two characters, since names
// need not have words.

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace cloakwing {

// Never empty; joined again, the lines are `name` exactly.
QStringList name_lines(const QString& name, const QFontMetrics& metrics, int width);

// Every line of `text` laid out so, joined with line breaks again.
QString text_in_lines(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace cloakwing
