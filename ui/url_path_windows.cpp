// Windows names are UTF-16, which QString holds as it is.

#include "ui/qt_paths.h"

namespace cloakwing {

std::filesystem::path path_of_url(const QUrl& url) { return to_path(url.toLocalFile()); }

}  // namespace cloakwing
