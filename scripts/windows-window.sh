#!/usr/bin/env bash
# The window for 64-bit Windows: builds both programs and gathers the folder that runs on
# Windows by itself, build-windows-window/Cloakwing/ (scripts/windows-programs.sh), then drives
# that folder's window under Wine as a user would (tests/ui/run_window_under_wine.sh).
# Not part of the tests: Qt takes about 25 minutes to build the first time (HACKING.md).
# Needs a Linux build (default build/) for the Uppercase table, as windows-test.sh does.
# Usage: scripts/windows-window.sh [LINUX_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build}
windows_build=build-windows-window

deployed=$(scripts/windows-programs.sh "$linux_build" | tail -n1)
. scripts/debian-source.sh
# fonts-wine: Wine's own Tahoma, which Windows' dialog font stands for (HACKING.md).
install_missing fonts-wine fonts-liberation xvfb x11-utils openbox xdotool imagemagick python3
cmake --build "$linux_build" --target cloakwing-cli drag_source

tests/ui/run_window_under_wine.sh "$deployed" "$linux_build/tests/ui/drag_source" \
  "$linux_build/cloakwing-cli" scripts/wine-fonts.conf "$windows_build" >&2
echo "$deployed"
