#pragma once
// Our named temporaries, ".cloakwing-<12 hex digits>.part", for folders whose file system
// cannot make a file without a name. The writer holds an exclusive lock on its temporary for
// as long as it writes, so a temporary whose lock anyone can take was left by a writer that
// died, and is removed by the next output made in that folder.

#include <filesystem>
#include <string_view>

#include "core/base/result.h"

namespace cloakwing {

bool is_our_temporary_name(std::string_view name);

// A new, locked temporary in `folder`, open for reading and writing, readable by its owner
// only. Returns its file descriptor and sets `path`.
Result<int> create_locked_temporary(const std::filesystem::path& folder,
                                    std::filesystem::path& path);

// Removes from `folder` those of our temporaries whose writer is gone, and nothing else.
// Best effort: what cannot be looked at is left alone.
void remove_abandoned_temporaries(const std::filesystem::path& folder);

}  // namespace cloakwing
