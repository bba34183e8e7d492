#!/usr/bin/env bash
# Every file a user downloads, built from this checkout into one folder (dist/ unless named):
#   cloakwing_<version>_amd64.deb            the Linux package (CPack, cmake/Packaging.cmake)
#   Cloakwing-<version>-setup.exe            the per-user installer for Windows (NSIS)
#   Cloakwing-<version>-windows-x64.zip      the installer's folder, to unpack anywhere
#   cloakwing-<version>.tar.gz               the source as committed (git archive of HEAD)
# then each with its size. The Windows ones need the cross-built Qt, which takes about 25
# minutes the first time (HACKING.md). Usage: scripts/package.sh [DIST [PART...]], where the
# parts are deb, windows and source, all of them unless some are named. LINUX_BUILD may name a
# Linux build whose Uppercase table the Windows build takes (the tests hand theirs), instead of
# the Release build made here for the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
dist=$(realpath -m "${1:-dist}")
shift || true
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(deb windows source)
wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }

scripts/setup.sh
. scripts/debian-source.sh
install_missing nsis zip git
export CCACHE_DIR=${CCACHE_DIR:-${CLOAKWING_CACHE:-/var/cache/cloakwing}/ccache}
export CCACHE_BASEDIR=$repo CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

version=$(sed -n 's/^project(Cloakwing VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
linux_build=build-package
table_build=${LINUX_BUILD:-$linux_build}
work=$(mktemp -d "${TMPDIR:-/tmp}/cloakwing-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$dist"
made=()

# A Release build without tests or benchmarks: the .deb's programs, and the Uppercase table
# the Windows build compiles in.
if wants deb || { wants windows && [ "$table_build" = "$linux_build" ]; }; then
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCLOAKWING_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  nice -n 19 cmake --build "$linux_build" >&2
fi

if wants deb; then
  (cd "$work" && cpack --config "$repo/$linux_build/CPackConfig.cmake" -G DEB >&2)
  deb=$(ls "$work"/cloakwing_*.deb)
  cp "$deb" "$dist/"
  made+=("$dist/$(basename "$deb")")
fi

# licence_texts FOLDER: the licences of everything the Windows folder holds or was built from,
# from Debian's copyright files of the same sources, with the full texts they refer to.
licence_texts() {
  local folder=$1 ours
  mkdir -p "$folder"
  ours=$(find "$repo" -maxdepth 1 -type f \( -iname 'LICEN[CS]E*' -o -iname 'COPYING*' \) | head -n1)
  if [ -n "$ours" ]; then
    cp "$ours" "$folder/Cloakwing.txt"
  else
    echo "warning: the repository has no LICENSE or COPYING file; the package carries none of Cloakwing's own" >&2
  fi
  cp /usr/share/doc/libqt6core6/copyright "$folder/Qt.txt"
  cp /usr/share/doc/libssl3/copyright "$folder/OpenSSL.txt"
  cp /usr/share/doc/libicu-dev/copyright "$folder/ICU.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$folder/GCC-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$folder/mingw-w64-runtime.txt"
  local text
  for text in LGPL-3 GPL-3 GPL-2 Apache-2.0; do
    cp "/usr/share/common-licenses/$text" "$folder/$text.txt"
  done
  cat >"$folder/README.txt" <<TEXT
Cloakwing $version for Windows holds, besides its own programs:
- Qt 6 (Qt6Core, Qt6Gui, Qt6Widgets and the two plugins), built from Debian's qt6-base
  source with three edits to its Windows plugin, which scripts/windows-qt.sh in the source
  makes and HACKING.md there explains: Qt.txt, LGPL-3.txt, GPL-3.txt, GPL-2.txt
- OpenSSL's libcrypto, inside both programs: OpenSSL.txt, Apache-2.0.txt
- ICU's UTF-8 macros and its Uppercase property as a table, inside both programs: ICU.txt
- the GCC runtime (libstdc++-6.dll, libgcc_s_seh-1.dll, and inside cloakwing-cli.exe):
  GCC-runtime.txt, GPL-3.txt
- the mingw-w64 runtime (libwinpthread-1.dll, the start-up code): mingw-w64-runtime.txt
The source of Cloakwing is cloakwing-$version.tar.gz beside this download; Qt's is Debian's
qt6-base source package.
TEXT
}

if wants windows; then
  deployed=$(scripts/windows-programs.sh "$table_build" | tail -n1)
  folder=$work/Cloakwing
  cp -r "$deployed" "$folder"
  licence_texts "$folder/licenses"
  printf '%s\r\n' "Cloakwing was installed or unpacked into this folder: it keeps its" \
    "EncryptedFiles and DecryptedFiles in Documents\\Cloakwing." >"$folder/cloakwing-packaged.txt"

  # The uninstaller removes exactly what was installed: a folder the user chose may hold more.
  (
    cd "$folder"
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
  ) >"$work/files.nsh"
  installer=$dist/Cloakwing-$version-setup.exe
  makensis -V2 -DVERSION="$version" -DPROGRAM_FOLDER="$folder" -DFILE_LIST="$work/files.nsh" \
    -DICON="$repo/resources/cloakwing.ico" -DOUTFILE="$installer" \
    packaging/windows/cloakwing.nsi >&2
  zip_file=$dist/Cloakwing-$version-windows-x64.zip
  rm -f "$zip_file"
  (cd "$work" && zip -q -r -9 "$zip_file" Cloakwing)
  made+=("$installer" "$zip_file")
fi

if wants source; then
  [ -z "$(git status --porcelain)" ] ||
    echo "warning: the tarball holds HEAD; uncommitted changes are not in it" >&2
  tarball=$dist/cloakwing-$version.tar.gz
  git archive --format=tar.gz --prefix="cloakwing-$version/" -o "$tarball" HEAD
  made+=("$tarball")
fi

for file in "${made[@]}"; do
  size=$(stat -c %s "$file")
  printf '%-60s %10s bytes (%s)\n' "$file" "$size" "$(numfmt --to=iec --suffix=B "$size")"
done
