#include "ui/window/app_location.h"

namespace cloakwing {

AppLocation locate_app(const QString& program_folder, const QString& documents_folder) {
    return locate_unix_app(program_folder, documents_folder);
}

}  // namespace cloakwing
