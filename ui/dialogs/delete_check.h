#pragma once
// Before Delete removes a source: is it still what was processed, and would removing this
// name really remove its content? Either doubt is put to the user in a box.

#include <QString>
#include <filesystem>
#include <optional>

#include "core/files/file_identity.h"

class QWidget;

namespace cloakwing {

class Prompter;

// The source as it was when read: its identity (nothing when it changed while being
// processed) and what was done with it, "encrypted" or "decrypted".
struct SourceRead {
    std::optional<FileIdentity> identity;
    QString done;
};

// True when Delete may go on. A source that changed since it was read is kept, with a
// warning box and a "Delete error:" line; one reachable through another name goes only if
// the user says so.
bool may_delete(const std::filesystem::path& file, const SourceRead& read, Prompter& prompter,
                QWidget* window);

}  // namespace cloakwing
