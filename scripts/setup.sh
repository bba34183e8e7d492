#!/usr/bin/env bash
# Installs what Cloakwing needs to build, test and run on Debian 12, and only what is missing.
# Run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  clang libclang-rt-14-dev
  libssl-dev libicu-dev
  qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  xvfb xauth imagemagick
  fonts-liberation fonts-noto-color-emoji
  desktop-file-utils dpkg-dev file time
  x11-utils openbox xdotool
  # gio: what GLib's file managers take for hidden, asked by the Hide tests.
  libglib2.0-bin
  weston qt6-wayland
  # The other platforms (scripts/windows-test.sh, scripts/check-platforms.sh) and the Python
  # Fernet peer the Windows program is checked against.
  g++-mingw-w64-x86-64-posix wine64 googletest dpkg-dev
  libc++-dev libc++abi-dev g++-aarch64-linux-gnu
  python3-cryptography
)
# bench/compare measures against other tools; users and CI do not need them.
if [ "${1:-}" = "--bench" ]; then
  packages+=(age)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
