#pragma once
// The folder the results go to, made with its parents when missing. The folders this run
// made are removed again if they end up empty, so that a run where every file failed leaves
// nothing behind.

#include <filesystem>
#include <vector>

#include "result.h"

namespace cloakwing::cli {

namespace fs = std::filesystem;

// `path` made absolute, without "." parts, for showing where a file really is.
fs::path full_path(const fs::path& path);

class OutputFolder {
  public:
    // `folder` may be relative; the folder kept is absolute, so that the paths printed for
    // the files in it are too.
    static Result<OutputFolder> prepare(const fs::path& folder);

    const fs::path& path() const { return path_; }

    // Removes the folders that prepare made and that are still empty, deepest first.
    void remove_if_unused() const;

  private:
    OutputFolder(fs::path path, std::vector<fs::path> made)
        : path_(std::move(path)), made_(std::move(made)) {}
    fs::path path_;
    std::vector<fs::path> made_;
};

}  // namespace cloakwing::cli
