#pragma once

#include <QString>

namespace cloakwing {

// Light surfaces with blue accents for the entries, buttons, tabs and progress bars.
QString light_blue_style_sheet();

}  // namespace cloakwing
