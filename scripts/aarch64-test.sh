#!/usr/bin/env bash
# The aarch64 leg, not part of the tests: builds the core and cloakwing-cli for 64-bit Arm
# Linux into build-aarch64/, then runs the core suite and the command-line suite against the
# real aarch64 cloakwing-cli under qemu-aarch64. This is where OpenSSL's Arm code and the
# portable forms of the kernels (the x86 ones drop out) run. Needs a Linux build first
# (default build/): it supplies the Uppercase table and the command-line suite.
# Usage: scripts/aarch64-test.sh [LINUX_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
linux_build=${1:-build}
aarch64_build=build-aarch64

prefix=$(scripts/aarch64-toolchain.sh | tail -n1)
cmake --build "$linux_build" --target cloakwing_uppercase_table cloakwing-cli cloakwing-cli-tests

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
. scripts/cross-build-folder.sh
configure_against "$prefix" "$aarch64_build" -S . -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCLOAKWING_AARCH64_PREFIX="$prefix" \
  -DCLOAKWING_BUILD_UI=OFF -DCLOAKWING_BUILD_BENCH=OFF \
  -DCLOAKWING_UPPERCASE_TABLE="$repo/$linux_build/core/uppercase_ranges.inc" \
  -DOPENSSL_ROOT_DIR="$prefix/openssl" -DOPENSSL_USE_STATIC_LIBS=ON \
  -DCMAKE_PREFIX_PATH="$prefix/googletest;$prefix/json" "${launcher[@]}" >/dev/null
nice -n 19 cmake --build "$aarch64_build" --target cloakwing-core-tests cloakwing-cli
# One emulated process for the whole core suite: ctest would start one per case. Left out: the
# death test that starts the program anew to die in it, which needs the kernel to run aarch64
# programs by itself (binfmt_misc), not only under qemu.
qemu-aarch64 "$aarch64_build/cloakwing-core-tests" \
  --gtest_filter=-KeyPrefetchWorkersDeathTest.StopTheProgramWhenAFileIsAskedForTwiceOrOutOfOrder

CLOAKWING_AARCH64_CLI="$repo/$aarch64_build/cloakwing-cli" \
  CLOAKWING_CLI="$repo/tests/cli/aarch64_program.sh" \
  "$linux_build/cloakwing-cli-tests"
