#pragma once
// Where the program finds its logo and where it writes its two folders.
//
// Unpackaged (run from the build folder), the logo sits beside the program and the folders
// go into the directory it was started from. Installed, the program's folder is neither
// writable nor somewhere a user looks, so the folders go into a folder of the user's own
// documents instead:
//   <prefix>/bin/cloakwing            logo in <prefix>/share/cloakwing/Cloake.png
//   Cloakwing.app/Contents/MacOS/...  logo in Cloakwing.app/Contents/Resources/Cloake.png
//   <folder>\cloakwing.exe            logo beside it, with the mark kPackagedMarkFileName
//                                     that only the Windows installer and zip lay there

#include <QString>

namespace cloakwing {

inline constexpr char kLogoFileName[] = "Cloake.png";
// On Windows the installed folder has no shape of its own: the user picks any folder for the
// installer or unpacks the zip anywhere, and a build folder can be called anything. Nothing in
// a build writes this file, and the installer and the zip both lay it beside the program.
inline constexpr char kPackagedMarkFileName[] = "cloakwing-packaged.txt";

struct AppLocation {
    bool packaged = false;
    QString resource_folder;  // holds the logo
    QString working_folder;   // empty: stay in the directory the program was started from
};

// This platform's layouts (app_location_posix.cpp, app_location_windows.cpp).
// `program_folder` is the folder holding the executable, `documents_folder` the user's
// documents.
AppLocation locate_app(const QString& program_folder, const QString& documents_folder);

// Each platform's rule, built everywhere so that every one is tested anywhere.
// A prefix and a bundle: only the prefix layout is confirmed on disk (a build folder may well
// be called "bin"); a bundle is recognised by its shape alone.
AppLocation locate_unix_app(const QString& program_folder, const QString& documents_folder);
// Installed or unpacked from the zip: the logo and the mark beside the program.
AppLocation locate_windows_app(const QString& program_folder, const QString& documents_folder);

}  // namespace cloakwing
