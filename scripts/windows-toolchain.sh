#!/usr/bin/env bash
# Builds what the Windows programs link and Debian does not ship for mingw-w64: OpenSSL's
# libcrypto (static, from Debian's own source package of the release the Linux build links)
# and GoogleTest (from Debian's googletest source tree). Everything lands in a folder under
# /var/cache/cloakwing named after those versions, the compiler's and this script's hash, so
# a second run finds it and does nothing. Prints that folder on the last line.
# Needs root the first time (packages, the source list); usage: scripts/windows-toolchain.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
cache_root=${CLOAKWING_CACHE:-/var/cache/cloakwing}

. scripts/debian-source.sh
install_missing g++-mingw-w64-x86-64-posix wine64 googletest libssl-dev dpkg-dev

version_of() { dpkg-query -W -f='${Version}' "$1"; }
openssl_version=$(version_of libssl-dev)
gtest_version=$(version_of googletest)
compiler_version=$(version_of g++-mingw-w64-x86-64-posix)
key=$(printf '%s\n' "$openssl_version" "$gtest_version" "$compiler_version" |
  cat - "$repo/scripts/windows-toolchain.sh" "$repo/scripts/debian-source.sh" \
    "$repo/cmake/mingw-w64.cmake" | sha256sum | cut -c1-16)
prefix=$cache_root/windows-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cloakwing-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$cache_root"
staging=$(mktemp -d "$cache_root/.windows-$key.XXXXXX")
trap 'rm -rf "$work" "$staging"' EXIT

# OpenSSL's source as Debian builds it, of the release the Linux build links or its nearest.
fetch_source OpenSSL openssl "$openssl_version" "${openssl_version%.*}." "$work"
openssl_src=$(find "$work" -maxdepth 1 -type d -name 'openssl-*' | head -n1)

# Only libcrypto, and only what it needs built: the library alone, no apps, tests, docs or engines.
(
  cd "$openssl_src"
  ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- \
    CC=gcc-posix \
    no-shared no-module no-tests no-engine no-dso no-legacy no-ui-console \
    no-comp no-srp no-ct no-cms no-ts no-ocsp \
    --prefix="$staging/openssl" --libdir=lib >&2
  make -j2 build_generated >&2
  make -j2 libcrypto.a >&2
  mkdir -p "$staging/openssl/lib" "$staging/openssl/include"
  cp libcrypto.a "$staging/openssl/lib/"
  cp -r include/openssl "$staging/openssl/include/"
)

cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$staging/googletest" >&2
cmake --build "$work/googletest" -j2 >&2
cmake --install "$work/googletest" >&2

# Header-only: the tests' JSON reader, copied with its CMake package files.
mkdir -p "$staging/json/include" "$staging/json/share/cmake"
cp -r /usr/include/nlohmann "$staging/json/include/"
cp -r /usr/share/cmake/nlohmann_json "$staging/json/share/cmake/"

touch "$staging/.complete"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "$prefix"
