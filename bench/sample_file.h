// Files of random-looking data for the benchmarks to encrypt.
#pragma once

#include <cstdint>
#include <filesystem>

namespace cloakwing::bench {

// Writes `folder`/`name` with `size` bytes of random-looking data and returns its path.
std::filesystem::path make_sample_file(const std::filesystem::path& folder, const char* name,
                                       std::uint64_t size);

}  // namespace cloakwing::bench
