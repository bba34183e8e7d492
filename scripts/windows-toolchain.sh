#!/usr/bin/env bash
# Builds what the Windows programs link and Debian does not ship for mingw-w64: OpenSSL's
# libcrypto (static, from Debian's own source package of the release the Linux build links)
# and GoogleTest (from Debian's googletest source tree). Everything lands in a folder under
# /var/cache/cloakwing named after those versions, the compiler's and the scripts' hash, so
# a second run finds it and does nothing. Prints that folder on the last line.
# Needs root the first time (packages, the source list); usage: scripts/windows-toolchain.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

. scripts/debian-source.sh
. scripts/cross-libraries.sh
install_missing g++-mingw-w64-x86-64-posix wine64 googletest libssl-dev dpkg-dev

toolchain=$repo/cmake/mingw-w64.cmake
build() {
  libcrypto_from_debian "$1" "$2" mingw64 --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix
  googletest_from_debian "$1" "$2" "$toolchain"
  json_headers "$2"
}

key=$(dpkg-query -W -f='${Version}\n' libssl-dev googletest g++-mingw-w64-x86-64-posix |
  cat - scripts/windows-toolchain.sh scripts/debian-source.sh scripts/cross-libraries.sh \
    "$toolchain" | sha256sum | cut -c1-16)
cached_build windows "$key" build
