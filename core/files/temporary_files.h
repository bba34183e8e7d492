#pragma once
// Our named temporaries, ".cloakwing-<12 hex digits>.part", for folders whose file system
// cannot make a file without a name. Each has a mark beside it, ".cloakwing-<same>.lock",
// that says the temporary is ours: the writer holds an exclusive lock on both for as long as
// it writes, so a mark whose lock anyone can take was left by a writer that died. The next
// output made in that folder then removes the temporary and its mark. A writer killed between
// making its mark and writing our text into it leaves the mark empty, and that goes too: a
// live writer's mark looks just the same until it is locked, so a writer checks once it holds
// the lock that its mark still has its name, and makes another when a sweeper removed it. A
// file that is merely named like a temporary, with no mark of ours beside it, is never touched.
// On Windows both are also hidden, and the writer holds its mark open shared with no one instead
// of locked: a mark that anyone can open is a dead writer's.
//
// Where the final name has to be claimed with an empty placeholder first (file systems with
// neither links nor an exclusive rename), the mark also records that placeholder until the
// temporary has been renamed over it, so that the placeholder of a writer killed in between
// goes too, and no other empty file.

#include <filesystem>
#include <string_view>

#include "core/base/result.h"
#include "core/files/open_folder.h"

namespace cloakwing {

bool is_our_temporary_name(std::string_view name);
// The names of our marks, which no output is ever given.
bool is_our_mark_name(std::string_view name);

struct NamedTemporary {
    int fd = -1;       // the temporary, open for reading and writing
    int mark_fd = -1;  // its mark
    std::filesystem::path path;
    std::filesystem::path mark_path;
};

// A new, locked temporary in `folder` with its mark, readable by its owner only.
Result<NamedTemporary> create_locked_temporary(const OpenFolder& folder);

// Records in the mark open as `mark_fd` that `placeholder`, open as `placeholder_fd`, is ours
// until the temporary is renamed over it; false when that could not be recorded, and the
// placeholder is then not renamed over, since nothing would say it is ours.
bool note_placeholder(int mark_fd, int placeholder_fd, const std::filesystem::path& placeholder);

// Removes from `folder` those of our temporaries whose writer is gone, with their marks and
// recorded placeholders, and nothing else. Best effort: what cannot be looked at is left alone.
void remove_abandoned_temporaries(const std::filesystem::path& folder);
// The same in a folder already open, without looking its path up again.
void remove_abandoned_temporaries(const OpenFolder& folder);

}  // namespace cloakwing
