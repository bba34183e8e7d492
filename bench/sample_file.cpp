#include "bench/sample_file.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace cloakwing::bench {

namespace fs = std::filesystem;

fs::path make_sample_file(const fs::path& folder, const char* name, std::uint64_t size) {
    // One random mebibyte, repeated: the cipher's speed does not depend on the data.
    std::vector<char> block(std::size_t{1} << 20);
    std::mt19937 generator(42);
    for (auto& byte : block) byte = static_cast<char>(generator());
    const fs::path file = folder / name;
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
