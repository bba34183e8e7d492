#pragma once
// What the delete-or-hide dialog does to a source file, and how a failure is put to the user.
// A source that was meant to go but is still there must never pass for gone.

#include <QString>
#include <filesystem>

#include "core/base/result.h"

namespace cloakwing {

enum class OriginalAction { remove, hide };

// Removes or hides `file`. A failure is also printed as a "Delete error:" / "Hide error:"
// console line; the caller still has to tell the user.
[[nodiscard]] Status callback(const std::filesystem::path& file, OriginalAction action);

// The warning box for a failed action: its title, and a text naming the file, the reason and
// what became of the file.
struct FailureNotice {
    QString title;
    QString text;
};
FailureNotice failure_notice(const std::filesystem::path& file, OriginalAction action,
                             const Failure& failure);

}  // namespace cloakwing
