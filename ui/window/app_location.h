#pragma once
// Where the program finds its logo and where it writes its two folders.
//
// Unpackaged (run from the build folder), the logo sits beside the program and the folders
// go into the directory it was started from. Installed, the logo lies in a resource folder
// that is neither writable nor somewhere a user looks, so the folders go into a folder of
// the user's own documents instead:
//   <prefix>/bin/cloakwing            logo in <prefix>/share/cloakwing/Cloake.png
//   Cloakwing.app/Contents/MacOS/...  logo in Cloakwing.app/Contents/Resources/Cloake.png

#include <QString>

namespace cloakwing {

inline constexpr char kLogoFileName[] = "Cloake.png";

struct AppLocation {
    bool packaged = false;
    QString resource_folder;  // holds the logo
    QString working_folder;   // empty: stay in the directory the program was started from
};

// `program_folder` is the folder holding the executable, `documents_folder` the user's
// documents. Only the prefix layout is confirmed on disk (a build folder may well be called
// "bin"); a bundle is recognised by its shape alone.
AppLocation locate_app(const QString& program_folder, const QString& documents_folder);

}  // namespace cloakwing
