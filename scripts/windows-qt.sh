#!/usr/bin/env bash
# Cross-builds what the window needs of Qt for 64-bit Windows with mingw-w64: the base module's
# Core, Gui, Widgets and Concurrent as DLLs, the `windows` platform plugin and the Windows
# style, from Debian's own source package of the Qt release the Linux build uses. Moc, rcc and
# uic are the Linux Qt's (same release). Everything the window does not use is left out: no
# network, SQL, D-Bus, OpenGL, printing, XML, test library, examples, tests or docs.
# The result lands in a folder under /var/cache/cloakwing named after the Qt and compiler
# versions and the scripts' hash, so a second run finds it and does nothing. Prints that
# folder on the last line. Needs scripts/windows-toolchain.sh's packages and source list first
# (scripts/windows-window.sh runs both). Usage: scripts/windows-qt.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/debian-source.sh
. scripts/cross-libraries.sh
install_missing qt6-base-dev g++-mingw-w64-x86-64-posix cmake ninja-build dpkg-dev

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)

# Builds into STAGING ($2) from a work folder ($1) that goes afterwards.
build() {
  local work=$1 staging=$2 qt_src windows_plugin feature options=()
  # Qt's source as Debian builds it, of the release the Linux build uses or its nearest.
  fetch_source Qt qt6-base "$qt_version" "${qt_version%%-*}-" "$work"
  qt_src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)

  # Debian's source leaves out the Wintab headers (not free), which the Windows platform plugin
  # reads tablets with. Pens still reach the window through Windows' pointer messages; only the
  # old Wintab path goes, and with it the plugin's need for the headers.
  windows_plugin=$qt_src/src/plugins/platforms/windows
  sed -i '/^ *qwindowstabletsupport\.cpp qwindowstabletsupport\.h$/d' \
    "$windows_plugin/CMakeLists.txt"
  sed -i 's/QT_CONFIG(tabletevent)/0/' "$windows_plugin/qwindowscontext.cpp"
  perl -0pi \
    -e 's/#if QT_CONFIG\(tabletevent\)\n(#  include "qwindowstabletsupport\.h")/#if 0\n$1/' \
    "$windows_plugin/qwindowspointerhandler.cpp"
  if grep -q qwindowstabletsupport "$windows_plugin/CMakeLists.txt"; then
    echo "the Windows plugin's Wintab sources are still listed" >&2
    exit 1
  fi
  # This Qt leaves the choice between OpenGL libraries on when OpenGL itself is off, and the
  # plugin's window then names OpenGL classes that were never built: the choice goes with it.
  sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$windows_plugin/qwindowswindow.cpp"
  [ "$(grep -c 'QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)' \
    "$windows_plugin/qwindowswindow.cpp")" = 2 ]
  # Likewise the DirectWrite font database is built into Qt Gui only with Direct2D, which is off,
  # but the plugin offers it whenever DirectWrite 3 is there.
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$windows_plugin/qwindowsintegration.cpp"
  [ "$(grep -c 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' \
    "$windows_plugin/qwindowsintegration.cpp")" = 2 ]

  # The bundled third-party code (zlib, libpng, HarfBuzz, PCRE2, double-conversion) stands in
  # for libraries Debian has no mingw-w64 build of; the toolchain file keeps the Linux ones out.
  # Of the image formats only PNG (the banner, the icon) and ICO are kept; JPEG and GIF go.
  local off=(
    sql network dbus opengl vulkan printsupport xml testlib
    direct2d freetype fontconfig glib icu zstd libudev pkg_config
    jpeg gif
    androiddeployqt qmake
  )
  for feature in "${off[@]}"; do options+=("-DFEATURE_$feature=OFF"); done
  # Qt is compiled without optimization: the window only lays out and paints a few widgets, which
  # the unoptimized Qt does as quickly as a user can see, and the compiler spends far less time on
  # each of Qt's large files than at Qt's own -O3. The work that needs the speed, the encryption,
  # is the core's and OpenSSL's, both optimized.
  export CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
  cmake -S "$qt_src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$staging" -DBUILD_SHARED_LIBS=ON \
    -DQT_USE_DEFAULT_CMAKE_OPTIMIZATION_FLAGS=ON -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF -DQT_USE_CCACHE="$(command -v ccache >/dev/null &&
      echo ON || echo OFF)" \
    -DFEATURE_concurrent=ON -DFEATURE_widgets=ON -DFEATURE_png=ON -DFEATURE_system_png=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF "${options[@]}" >&2
  nice -n 19 cmake --build "$work/build" -j"$build_jobs" >&2
  cmake --install "$work/build" >&2
}

key=$(dpkg-query -W -f='${Version}\n' qt6-base-dev g++-mingw-w64-x86-64-posix |
  cat - scripts/windows-qt.sh scripts/debian-source.sh scripts/cross-libraries.sh \
    cmake/mingw-w64.cmake | sha256sum | cut -c1-16)
cached_build windows-qt "$key" build
