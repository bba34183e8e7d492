# shellcheck shell=bash
# Sourced by the scripts that configure a build for another platform against cached toolchain
# folders (windows-test.sh, windows-window.sh, aarch64-test.sh).

# configure_against PREFIXES BUILD_DIR CMAKE_ARGUMENTS...: runs `cmake -B BUILD_DIR` with the
# arguments. A toolchain built anew lands in a new folder, and CMake would go on linking what
# it found in the old one (or fail once that is gone), so when the last successful configure
# of BUILD_DIR was against other PREFIXES, its cache goes first.
configure_against() {
  local prefixes=$1 build=$2 stamp=$2/.toolchain-folders
  shift 2
  if [ "$(cat "$stamp" 2>/dev/null)" != "$prefixes" ]; then
    rm -f "$build/CMakeCache.txt" "$stamp"
  fi
  cmake -B "$build" "$@"
  printf '%s\n' "$prefixes" >"$stamp"
}
