#pragma once
// A folder under the system's temporary folder for benchmark files, removed afterwards.

#include <cstdint>
#include <filesystem>

namespace cloakwing::bench {

namespace fs = std::filesystem;

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    // Writes a file of `size` bytes of random-looking data and returns its path.
    fs::path make_file(const char* name, std::uint64_t size) const;

  private:
    fs::path path_;
};

}  // namespace cloakwing::bench
