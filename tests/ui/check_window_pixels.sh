#!/usr/bin/env bash
# Starts the real program under a private X server at scale 1 and 2 and looks at its pixels:
# the tab pane ends inside the window, and at scale 2 the banner is drawn sharp, not blown up.
# Usage: check_window_pixels.sh <program> <screenshot_probe> <folder for the screenshots>
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

program=$(realpath "$1")
probe=$(realpath "$2")
shots=$(realpath "$3")

# Room for the window at twice its size.
start_xvfb 1600x1200x24
mkdir "$scratch/run"
cp "$(dirname "$program")/Cloake.png" "$scratch/run/"

for scale in 1 2; do
    start_program "$scratch/run" "$program" QT_SCALE_FACTOR="$scale"
    expect_main_window $((620 * scale)) $((520 * scale))
    expect_banner
    shot="$shots/window_${scale}x.png"
    take_screenshot "$shot"
    left=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$window_info")
    top=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$window_info")
    "$probe" pane "$shot" "$left" "$top" "$scale" || fail "tab pane at scale $scale, see $shot"
    "$probe" sharp "$shot" "$left" "$top" "$scale" || fail "banner at scale $scale, see $shot"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
done
echo "window pixels right at scale 1 and 2, screenshots in $shots"
