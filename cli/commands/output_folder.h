#pragma once
// The folder the results go to, made with its parents when missing. The folders this run
// made are removed again if they end up empty, so that a run where every file failed leaves
// nothing behind.
//
// Other runs may use the same folder at the same time. Each run holds its folder while it
// works (core/files/folder_hold.h), and removes a folder only when no run holds it; a run that
// finds its folder removed before it could hold it makes it again.

#include <filesystem>
#include <vector>

#include "core/base/result.h"
#include "core/files/folder_hold.h"
#include "core/files/open_folder.h"

namespace cloakwing::cli {

// `path` made absolute, without "." parts, for showing where a file really is.
std::filesystem::path full_path(const std::filesystem::path& path);

class OutputFolder {
  public:
    // `folder` may be relative; the folder kept is absolute, so that the paths printed for
    // the files in it are too. A folder the user named (FinalLink::follow: --output-dir) may be a
    // symbolic link, and is kept as the folder it leads to; the default one may not (the core
    // refuses it when the first file is written, see core/files/open_folder.h).
    static Result<OutputFolder> prepare(const std::filesystem::path& folder, FinalLink link);
    OutputFolder(OutputFolder&& other) noexcept = default;
    OutputFolder& operator=(OutputFolder&&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Removes the folders that prepare made and that are still empty and used by no other
    // run, deepest first.
    void remove_if_unused();

  private:
    OutputFolder(std::filesystem::path path, std::vector<std::filesystem::path> made,
                 FolderHold hold)
        : path_(std::move(path)), made_(std::move(made)), hold_(std::move(hold)) {}
    std::filesystem::path path_;
    std::vector<std::filesystem::path> made_;
    FolderHold hold_;
};

}  // namespace cloakwing::cli
