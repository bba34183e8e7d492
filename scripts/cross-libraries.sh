# shellcheck shell=bash
# Sourced by the scripts that build what a program for another platform links and Debian does
# not ship for that platform's compiler (scripts/windows-toolchain.sh, aarch64-toolchain.sh).
# Needs scripts/debian-source.sh sourced first. Each function builds into a folder of its own
# under DEST; none installs anything on this machine.

# Every build here runs one compiler per core of the machine it runs on.
build_jobs=$(nproc)

# libcrypto_from_debian WORK DEST CONFIGURE_ARGUMENTS...: OpenSSL's libcrypto, static and
# alone (no apps, tests, docs or engines), from Debian's own source package of the release
# the Linux build links (or its nearest), into DEST/openssl.
libcrypto_from_debian() {
  local work=$1 dest=$2 version source
  shift 2
  version=$(dpkg-query -W -f='${Version}' libssl-dev)
  fetch_source OpenSSL openssl "$version" "${version%.*}." "$work"
  source=$(find "$work" -maxdepth 1 -type d -name 'openssl-*' | head -n1)
  (
    cd "$source" || exit 1
    ./Configure "$@" \
      no-shared no-module no-tests no-engine no-dso no-legacy no-ui-console \
      no-comp no-srp no-ct no-cms no-ts no-ocsp \
      --prefix="$dest/openssl" --libdir=lib >&2
    make -j"$build_jobs" build_generated >&2
    make -j"$build_jobs" libcrypto.a >&2
    mkdir -p "$dest/openssl/lib" "$dest/openssl/include"
    cp libcrypto.a "$dest/openssl/lib/"
    cp -r include/openssl "$dest/openssl/include/"
  )
}

# googletest_from_debian WORK DEST TOOLCHAIN_FILE: GoogleTest from Debian's googletest source
# tree, built with the CMake toolchain file, into DEST/googletest.
googletest_from_debian() {
  cmake -S /usr/src/googletest -B "$1/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$3" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2/googletest" >&2
  cmake --build "$1/googletest" -j"$build_jobs" >&2
  cmake --install "$1/googletest" >&2
}

# json_headers DEST: the tests' JSON reader, header-only, copied with its CMake package files
# into DEST/json.
json_headers() {
  mkdir -p "$1/json/include" "$1/json/share/cmake"
  cp -r /usr/include/nlohmann "$1/json/include/"
  cp -r /usr/share/cmake/nlohmann_json "$1/json/share/cmake/"
}

# cached_build NAME KEY BUILDER: runs `BUILDER WORK STAGING` once per KEY and prints the folder
# /var/cache/cloakwing/NAME-KEY it filled; later calls with the same KEY find it and only print
# it. A build that fails or is stopped leaves nothing under that name.
cached_build() {
  local name=$1 key=$2 builder=$3 cache_root=${CLOAKWING_CACHE:-/var/cache/cloakwing}
  local prefix=$cache_root/$name-$key work staging
  if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    return 0
  fi
  mkdir -p "$cache_root"
  work=$(mktemp -d "${TMPDIR:-/tmp}/cloakwing-$name.XXXXXX")
  staging=$(mktemp -d "$cache_root/.$name-$key.XXXXXX")
  # shellcheck disable=SC2064 # the folders are fixed now, not when the trap runs
  trap "rm -rf '$work' '$staging'" EXIT
  "$builder" "$work" "$staging"
  touch "$staging/.complete"
  rm -rf "$prefix"
  mv "$staging" "$prefix"
  rm -rf "$work"
  trap - EXIT
  echo "$prefix"
}
