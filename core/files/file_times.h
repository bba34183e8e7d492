#pragma once
// When a file's contents and its metadata last changed, as its file system tells: a file
// rewritten in place changes the first, and putting that back changes the second.

#include <cstdint>

namespace cloakwing {

struct FileTimes {
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
    bool operator==(const FileTimes&) const = default;
};

}  // namespace cloakwing
