/*
 * Copies each word into `files` in order and leaves `unmatched` empty.
 */
#include "cli/commands/wildcards.h"

namespace cloakwing::cli {

ExpandedFiles expand_wildcards(std::span<const std::string> words) {
    return {{words.begin(), words.end()}, {}};
}

}  // namespace cloakwing::cli
