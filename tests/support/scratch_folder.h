#pragma once
// A folder of a test's own, for every test program and the benchmarks.

#include <filesystem>

namespace cloakwing::testing_support {

// A fresh folder under `parent` (the system's temporary folder unless told), removed with
// everything in it. Its path is canonical, as the programs print paths from getcwd, which sees
// through symbolic links.
class ScratchFolder {
  public:
    ScratchFolder();
    explicit ScratchFolder(const std::filesystem::path& parent);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace cloakwing::testing_support
