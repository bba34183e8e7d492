#include "output_folder.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "file_io.h"

namespace cloakwing::cli {
fs::path full_path(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) return path;
    // "a/link/.." need not be "a", so only "." goes when ".." is present.
    if (std::find(absolute.begin(), absolute.end(), fs::path("..")) != absolute.end()) {
        return absolute;
    }
    return absolute.lexically_normal();
}

Result<OutputFolder> OutputFolder::prepare(const fs::path& folder) {
    const fs::path absolute = full_path(folder);

    // One level at a time rather than create_directories, to know which levels are ours.
    std::vector<fs::path> made;
    auto fail = [&](std::string text) -> Result<OutputFolder> {
        OutputFolder(absolute, std::move(made)).remove_if_unused();
        return Failure::io(std::move(text));
    };
    fs::path level;
    for (const fs::path& part : absolute) {
        level /= part;
        if (part.empty() || level == absolute.root_path()) continue;
        std::error_code error;
        const fs::file_status status = fs::status(level, error);
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) return fail(utf8_of(level) + " is not a folder");
        const bool created = fs::create_directory(level, error);
        if (error) return fail(utf8_of(level) + ": " + error.message());
        if (created) made.push_back(level);
    }
    return OutputFolder(absolute, std::move(made));
}

void OutputFolder::remove_if_unused() const {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        std::error_code error;
        // Removes only an empty folder; one that holds anything ends the climb.
        if (!fs::remove(*it, error)) return;
    }
}

}  // namespace cloakwing::cli
