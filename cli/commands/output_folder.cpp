#include "cli/commands/output_folder.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "core/files/file_names.h"
#include "core/files/name_length.h"
#include "core/files/system_reason.h"

namespace cloakwing::cli {

namespace fs = std::filesystem;
namespace {

// Another run can remove a folder between our making it and our holding it at most once per
// file it failed; a handful of rounds is plenty.
constexpr int kPrepareRounds = 16;

enum class Levels { ready, vanished };

// Makes the missing levels of `absolute` one at a time, rather than create_directories, to
// know which are ours. `vanished` when a level another run removed went missing under us.
Result<Levels> make_levels(const fs::path& absolute, std::vector<fs::path>& made) {
    // Without its drive or server nothing below can be made, and "missing" is no sign of
    // another run at work: said at once, not tried again.
    std::error_code missing;
    if (absolute.has_root_name() && !fs::is_directory(absolute.root_path(), missing)) {
        const std::string root = utf8_of(absolute.root_name());
        return Failure::io(root.ends_with(':') ? "there is no drive " + root
                                               : "cannot reach " + root);
    }
    fs::path level;
    for (const fs::path& part : absolute) {
        level /= part;
        // A drive (C:) or a server (\\server) is no folder to make.
        if (part.empty() || level == absolute.root_name() || level == absolute.root_path()) {
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(level, error);
        if (fs::is_directory(status)) continue;
        if (fs::exists(status)) return Failure::io(utf8_of(level) + " is not a folder");
        // Making it would fail with "File exists", which blames nothing the user can see.
        if (fs::is_symlink(fs::symlink_status(level, error))) {
            return Failure::io(utf8_of(level) + " is a symbolic link to a missing folder");
        }
        const bool created = fs::create_directory(level, error);
        if (error == std::errc::no_such_file_or_directory) return Levels::vanished;
        if (error) return Failure::io(utf8_of(level) + ": " + system_reason(error));
        // Writable by its owner alone whatever the umask: the core refuses to write in a
        // folder others may write to.
        if (created) {
            fs::permissions(level, fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove, error);
        }
        // A level made again after another run removed it is still one level of ours.
        if (created && std::find(made.begin(), made.end(), level) == made.end()) {
            made.push_back(level);
        }
    }
    return Levels::ready;
}

}  // namespace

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

Result<OutputFolder> OutputFolder::prepare(const fs::path& folder, FinalLink link) {
    // As typed: made absolute, Windows has already turned "out\CON" into the device itself.
    if (auto device = device_name_in(folder)) return Failure::io(std::move(*device));
    fs::path absolute = full_path(folder);
    std::error_code error;
    if (link == FinalLink::follow && fs::is_symlink(fs::symlink_status(absolute, error))) {
        const fs::path target = fs::canonical(absolute, error);
        if (!error) absolute = target;
    }
    std::vector<fs::path> made;
    for (int round = 0; round < kPrepareRounds; ++round) {
        auto levels = make_levels(absolute, made);
        if (!levels) {
            OutputFolder(absolute, std::move(made), FolderHold()).remove_if_unused();
            return levels.failure();
        }
        if (levels.value() == Levels::vanished) continue;
        if (auto hold = FolderHold::take(absolute)) {
            return OutputFolder(absolute, std::move(made), std::move(*hold));
        }
    }
    OutputFolder(absolute, std::move(made), FolderHold()).remove_if_unused();
    return Failure::io(utf8_of(absolute) + ": removed by another run as soon as it was made");
}

void OutputFolder::remove_if_unused() {
    // Our own hold would keep us from removing the folder.
    hold_.release();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        // Removes only an empty folder no run holds; one still in use ends the climb.
        if (!remove_if_unheld(*it)) return;
    }
    made_.clear();
}

}  // namespace cloakwing::cli
