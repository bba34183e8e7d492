#pragma once
// Wildcards in the file arguments. A Unix shell expands them before the program starts; on
// Windows neither cmd nor PowerShell does, and each program expands its own, as users there
// expect of any command-line tool.

#include <span>
#include <string>
#include <vector>

namespace cloakwing::cli {

struct ExpandedFiles {
    std::vector<std::string> files;      // in the order of the words, each pattern's sorted
    std::vector<std::string> unmatched;  // the patterns that matched no file, as typed
};

// On Windows, each word with * or ? in its last part stands for the files in its folder that
// match, by name without regard to case, sorted that way; folders, hidden and system files are
// left out as dir and Explorer leave them out. Quotes change nothing: Windows forbids * and ?
// in names, so no quoted word could name a file, and PowerShell drops the quotes before the
// program sees them anyway. A word without either is passed on unchanged. Elsewhere every word
// is passed on unchanged: the shell has expanded what it was asked to, and a * left is a name.
ExpandedFiles expand_wildcards(std::span<const std::string> words);

}  // namespace cloakwing::cli
