#include "core/unicode/uppercase_table.h"

#include <algorithm>
#include <iterator>

namespace cloakwing {
namespace {

struct Range {
    int first;
    int last;
};

// Sorted, disjoint; written by make_uppercase_table at build time.
constexpr Range kUppercase[] = {
#include "uppercase_ranges.inc"
};

}  // namespace

bool in_uppercase_table(int code_point) {
    const auto after = std::upper_bound(std::begin(kUppercase), std::end(kUppercase), code_point,
                                        [](int c, const Range& range) { return c < range.first; });
    return after != std::begin(kUppercase) && code_point <= std::prev(after)->last;
}

}  // namespace cloakwing
