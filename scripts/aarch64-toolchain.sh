#!/usr/bin/env bash
# Builds what the aarch64 programs link, for scripts/aarch64-test.sh: OpenSSL's libcrypto
# (static, from Debian's own source package of the release the Linux build links, with its
# Arm assembly) and GoogleTest, with Debian's aarch64 cross compiler. Cached under
# /var/cache/cloakwing like the Windows toolchain; prints the folder on the last line.
# Needs root the first time (packages, the source list); usage: scripts/aarch64-toolchain.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

. scripts/debian-source.sh
. scripts/cross-libraries.sh
install_missing g++-aarch64-linux-gnu qemu-user googletest libssl-dev dpkg-dev

toolchain=$repo/cmake/aarch64-linux-gnu.cmake
build() {
  libcrypto_from_debian "$1" "$2" linux-aarch64 --cross-compile-prefix=aarch64-linux-gnu- CC=gcc
  googletest_from_debian "$1" "$2" "$toolchain"
  json_headers "$2"
}

key=$(dpkg-query -W -f='${Version}\n' libssl-dev googletest g++-aarch64-linux-gnu |
  cat - scripts/aarch64-toolchain.sh scripts/debian-source.sh scripts/cross-libraries.sh \
    "$toolchain" | sha256sum | cut -c1-16)
cached_build aarch64 "$key" build
