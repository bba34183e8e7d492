#include "private_folder.h"

#include <stdlib.h>

#include "fuzz_check.h"

namespace cloakwing::fuzz {

fs::path make_private_folder() {
    const fs::path in_memory = "/dev/shm";
    std::error_code error;
    const fs::path root =
        fs::is_directory(in_memory, error) ? in_memory : fs::temp_directory_path();
    std::string pattern = (root / "cloakwing-fuzz-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "a private folder can be made");
    return pattern;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace cloakwing::fuzz
