#pragma once
// How a file that did not go through is named and explained: the console line names the
// file as the command line does, and the box adds the reason the core gave.

#include <QString>
#include <filesystem>
#include <string>

#include "core/file_operations.h"

namespace cloakwing {

// "<file>: <reason>", or the reason alone where it names the file already. Goes after the
// console prefix.
std::string failure_line(const std::filesystem::path& file, const FileOutcome& outcome);

// The system's reason ("... No space left on device"), shown as names are, below a box's text;
// nothing for a wrong password or damage, which the box's text names itself.
QString failure_reason(const FileOutcome& outcome);

// For an input that is no file, what it is when its name does not say ("It is a socket."),
// as a box's informative text; empty otherwise.
QString what_is_there(const FileOutcome& outcome);

// For a file written whole, what is still for the user to know (a lock mark left beside it),
// as a sentence for a box's informative text; empty when there is nothing.
QString warning_text(const FileOutcome& outcome);

}  // namespace cloakwing
