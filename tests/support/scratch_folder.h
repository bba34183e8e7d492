#pragma once
// What every test program here needs: a folder of its own, and output cut into lines.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// "a\nb\n" -> {"a", "b"}.
std::vector<std::string> lines_of(std::string_view text);

}  // namespace cloakwing::testing_support
