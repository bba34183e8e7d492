#pragma once
// Paths cross between Qt (QString) and the core (std::filesystem) as UTF-8, so names with
// blanks, braces or non-ASCII letters keep every character.

#include <QString>
#include <filesystem>

namespace cloakwing {

std::filesystem::path to_path(const QString& text);
QString to_qstring(const std::filesystem::path& path);

}  // namespace cloakwing
