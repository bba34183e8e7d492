#!/usr/bin/env bash
# Cheap checks for the platforms not built here: the core and the command line compiled
# (syntax only) against libc++, the C++ library closest to macOS's, and for aarch64, where the
# x86 kernels drop out, with -Wunused-parameter made an error. Windows is built for real by
# scripts/windows-test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every POSIX source of the core and the command line; Windows forms and build tools aside.
mapfile -t sources < <(find core cli -name '*.cpp' ! -name '*_windows.cpp' \
  ! -name 'uppercase_from_table.cpp' ! -name 'uppercase_table.cpp' | sort)
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I. -DCLOAKWING_VERSION='"check"')

status=0
# One compiler per core: each file is checked on its own.
check() {
  printf '%s\0' "${sources[@]}" |
    xargs -0 -n 1 -P "$(nproc)" bash -c '"$@" || { echo "  in ${!#} ($1)" >&2; exit 1; }' _ \
      "$@" "${flags[@]}" || status=1
}

echo "libc++: ${#sources[@]} files"
check clang++ -stdlib=libc++

# The cross compiler has its own C and C++ headers; OpenSSL's and ICU's come from this
# machine's, after them.
echo "aarch64: ${#sources[@]} files"
check aarch64-linux-gnu-g++ -Werror=unused-parameter \
  -idirafter /usr/include -idirafter /usr/include/x86_64-linux-gnu

exit "$status"
