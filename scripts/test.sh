#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to every test: installs what is missing, builds,
# runs the whole suite, then builds and runs the core and command-line tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and last fuzzes the token decoder (alone
# and against an OpenSSL reference), file decryption and Base64url with clang's libFuzzer for
# a minute each. Then the Windows leg (scripts/windows-test.sh), the Windows installer under Wine
# where the cross-built Qt is cached, and the syntax checks for libc++ and aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Every build below compiles through ccache, kept beside the cross-built libraries: a second run
# on this machine, from any clone, compiles only what changed.
export CCACHE_DIR=${CLOAKWING_CACHE:-/var/cache/cloakwing}/ccache CCACHE_MAXSIZE=2G
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache

# The Windows toolchain (a cross-built libcrypto, the first time) builds in the background at
# low priority: the test runs and the fuzzers below leave a core idle most of the time.
toolchain_log=$(mktemp)
trap 'rm -f "$toolchain_log"' EXIT
nice -n 19 scripts/windows-toolchain.sh >"$toolchain_log" 2>&1 &
toolchain=$!

scripts/build.sh build
(cd build && ctest --output-on-failure --timeout 900)

scripts/build.sh build-sanitize -DCLOAKWING_SANITIZE=ON -DCLOAKWING_BUILD_UI=OFF \
  -DCLOAKWING_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-sanitize && ctest --output-on-failure --timeout 900)

tests/fuzz/run.sh 60

# The other platforms: Windows built with mingw-w64 and tested under Wine, then syntax checks
# against libc++ and for aarch64.
wait "$toolchain" || { cat "$toolchain_log"; exit 1; }
scripts/windows-test.sh build
# The Windows installer, installed and used under Wine, when the cross-built Qt is in the cache
# (it says so and passes when not).
tests/packaging/check_windows_installer.sh build
scripts/check-platforms.sh
