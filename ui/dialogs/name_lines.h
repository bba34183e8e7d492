#pragma once
// A file name laid out whole over as many lines as a width needs: broken after a blank where
// one is near, else between any two characters, since names need not have words.

#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace cloakwing {

// Never empty; joined again, the lines are `name` exactly.
QStringList name_lines(const QString& name, const QFontMetrics& metrics, int width);

}  // namespace cloakwing
