#include "tests/fuzz/private_folder.h"

#include <stdlib.h>

#include <optional>

#include "tests/fuzz/fuzz_check.h"

namespace cloakwing::fuzz {

namespace {

std::optional<fs::path> made_in(const fs::path& root) {
    std::string pattern = (root / "cloakwing-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return pattern;
}

}  // namespace

fs::path make_private_folder() {
    // A machine may have /dev/shm but not let us write there.
    if (auto in_memory = made_in("/dev/shm")) return *in_memory;
    auto on_disk = made_in(fs::temp_directory_path());
    require(on_disk.has_value(), "a private folder can be made");
    return *on_disk;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace cloakwing::fuzz
