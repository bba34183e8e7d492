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
  # xmodmap, to give a key a character outside the BMP for the real-input typing.
  x11-xserver-utils
  # gio: what GLib's file managers take for hidden, asked by the Hide tests.
  libglib2.0-bin
  weston qt6-wayland
  # The window read through the accessibility tree: a session bus, the AT-SPI buses, the
  # screen reader's library.
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  # The other platforms (scripts/windows-test.sh, scripts/check-platforms.sh) and the Python
  # Fernet peer the Windows program is checked against.
  g++-mingw-w64-x86-64-posix wine64 googletest
  libc++-dev libc++abi-dev g++-aarch64-linux-gnu
  python3-cryptography
  # setfacl, to give a test file an ACL whose mask is wider than its owning group's entry.
  acl
  # The .deb as a desktop sees it (tests/packaging/check_deb_desktop.sh): Debian's checks of
  # a package and of its AppStream file, the MIME database and the two ways xdg-mime asks
  # it, the manual pages, and OpenSSL's own kind of ".enc" file.
  lintian appstream shared-mime-info xdg-utils libfile-mimeinfo-perl man-db openssl
  # The Windows installer and zip (scripts/package.sh), the resources of the Windows programs
  # looked at (wrestool), and the fonts the window under Wine needs (HACKING.md).
  nsis zip unzip icoutils fonts-wine
)
# bench/compare measures against other tools; users and CI do not need them (script, taskset
# and findmnt come with every Debian system).
if [ "${1:-}" = "--bench" ]; then
  packages+=(age gnupg p7zip-full openssl)
fi

# shellcheck source=scripts/debian-source.sh
. "$(dirname "$0")/debian-source.sh"
install_missing "${packages[@]}"
