#include "ui/window/app_location.h"

namespace cloakwing {

// The documents folder comes from Qt, which asks the shell for FOLDERID_Documents: the one the
// user sees as Documents, wherever it was moved (another drive, a synchronised folder).
AppLocation locate_app(const QString& program_folder, const QString& documents_folder) {
    return locate_windows_app(program_folder, documents_folder);
}

}  // namespace cloakwing
