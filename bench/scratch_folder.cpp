#include "scratch_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace cloakwing::bench {

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "cloakwing-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path ScratchFolder::make_file(const char* name, std::uint64_t size) const {
    // One random mebibyte, repeated: the cipher's speed does not depend on the data.
    std::vector<char> block(std::size_t{1} << 20);
    std::mt19937 generator(42);
    for (auto& byte : block) byte = static_cast<char>(generator());
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    for (std::uint64_t left = size; left > 0;) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size()));
        out.write(block.data(), n);
        left -= static_cast<std::uint64_t>(n);
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
    return file;
}

}  // namespace cloakwing::bench
