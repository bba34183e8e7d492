#pragma once
// Hiding one file from the file managers. Windows has an attribute and macOS a file flag for
// it; on the other systems the file managers leave out the names listed in the folder's
// ".hidden" file, so the name is added there. A failure carries the reason only, not the
// file.

#include <filesystem>

#include "core/base/result.h"

namespace cloakwing {

// Hiding a file that is hidden already succeeds. Fails for a file that is not there, and,
// where names are listed, for a name no list line can hold (one with a line break).
[[nodiscard]] Status hide_file(const std::filesystem::path& file);

}  // namespace cloakwing
