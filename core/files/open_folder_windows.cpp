#include "core/files/open_folder.h"

namespace cloakwing {

// Windows keeps the path: its calls here name files by path, and its folders' owners and access
// rules are no Unix mode bits to judge. What keeps the folder in place there is that Windows
// refuses to rename a folder while a file in it is open, as the temporary is.
Result<OpenFolder> OpenFolder::open(const std::filesystem::path& folder, FinalLink) {
    return OpenFolder(kNone, true, folder);
}

OpenFolder::~OpenFolder() = default;

}  // namespace cloakwing
