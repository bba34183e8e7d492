#include "tests/support/scratch_folder.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

namespace cloakwing::testing_support {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() : ScratchFolder(fs::temp_directory_path()) {}

// What mkdtemp does, in portable calls: a fresh random name, made only if free, private.
ScratchFolder::ScratchFolder(const fs::path& parent) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "cloakwing-test-%08x", static_cast<unsigned>(random()));
        std::error_code error;
        if (!fs::create_directory(parent / name, error)) {
            if (error) throw std::system_error(error, "cannot make a folder in " + parent.string());
            continue;
        }
        fs::permissions(parent / name, fs::perms::owner_all);
        path_ = fs::canonical(parent / name);
        return;
    }
    throw std::runtime_error("no free folder name in " + parent.string());
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace cloakwing::testing_support
