#!/usr/bin/env bash
# Both programs for 64-bit Windows, as a user gets them: builds cloakwing.exe with mingw-w64
# against the Qt that scripts/windows-qt.sh cross-builds, and a Release cloakwing-cli.exe, into
# build-windows-window/, and gathers a folder that runs on Windows by itself,
# build-windows-window/Cloakwing/: the two programs, the Qt and mingw runtime DLLs the window
# loads, the platform and style plugins beside it (Qt looks for plugins in the program's folder,
# so no qt.conf is needed) and the banner Cloake.png, which the unpackaged window reads from the
# folder it is started in. Copy the folder anywhere and start cloakwing.exe in it; the
# installer and the zip (scripts/package.sh) are this folder with the licences and the mark of
# an installed program added. Prints the folder on the last line.
# Needs a Linux build (default build/) for the Uppercase table, as windows-test.sh does.
# Usage: scripts/windows-programs.sh [LINUX_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
linux_build=$(realpath "${1:-build}")
windows_build=build-windows-window
deployed=$windows_build/Cloakwing

prefix=$(scripts/windows-toolchain.sh | tail -n1)
qt=$(scripts/windows-qt.sh | tail -n1)
cmake --build "$linux_build" --target cloakwing_uppercase_table >&2

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=$repo CCACHE_NOHASHDIR=1
# The toolchain file links every program statically. Qt's DLLs load the mingw runtime as DLLs,
# so the window does too: one C++ runtime in the process, not one inside the .exe and another
# beside it. The command line keeps its runtime inside (cmake/WindowsPrograms.cmake).
. scripts/cross-build-folder.sh
configure_against "$prefix;$qt" "$windows_build" -S . -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS= \
  -DCLOAKWING_WINDOWS_PREFIX="$prefix;$qt" -DCLOAKWING_BUILD_UI=ON -DCLOAKWING_BUILD_BENCH=OFF \
  -DBUILD_TESTING=OFF -DCLOAKWING_UPPERCASE_TABLE="$linux_build/core/uppercase_ranges.inc" \
  -DOPENSSL_ROOT_DIR="$prefix/openssl" -DOPENSSL_USE_STATIC_LIBS=ON -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "${launcher[@]}" >/dev/null
nice -n 19 cmake --build "$windows_build" --target cloakwing cloakwing-cli >&2

rm -rf "$deployed"
mkdir -p "$deployed/platforms" "$deployed/styles"
cp "$windows_build/cloakwing.exe" "$windows_build/cloakwing-cli.exe" "$windows_build/Cloake.png" \
  "$deployed/"
cp "$qt/plugins/platforms/qwindows.dll" "$deployed/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$deployed/styles/"

# Every DLL the window and its plugins import, and what those import in turn, that comes from
# Qt or from the compiler; Windows' own DLLs stay out.
runtime_dirs=(
  "$qt/bin"
  "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
  "$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libwinpthread-1.dll)")"
)
find_runtime_dll() {
  local dir
  for dir in "${runtime_dirs[@]}"; do
    [ -f "$dir/$1" ] && { echo "$dir/$1"; return 0; }
  done
  return 0
}
pending=("$deployed/cloakwing.exe" "$deployed/cloakwing-cli.exe" "$deployed/platforms/qwindows.dll"
  "$deployed/styles/qwindowsvistastyle.dll")
while [ ${#pending[@]} -gt 0 ]; do
  binary=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
    [ -f "$deployed/$dll" ] && continue
    source=$(find_runtime_dll "$dll")
    [ -n "$source" ] || continue
    cp "$source" "$deployed/"
    pending+=("$deployed/$dll")
  done
done
x86_64-w64-mingw32-strip "$deployed"/*.dll "$deployed"/*/*.dll "$deployed"/*.exe
echo "$repo/$deployed"
