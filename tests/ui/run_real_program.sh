#!/usr/bin/env bash
# Starts the real program on a private X display, as a user would from its build folder, and
# checks what shows up. Usage: run_real_program.sh <program> [screenshot.png]
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

program=$(realpath "$1")
screenshot=${2:-}

start_xvfb
export DISPLAY=$display  # for xdotool

# A start-up that cannot make its folders shows why in an error box, says it on stderr too,
# and ends with status 1 once the box is dismissed, before any main window.
command -v xdotool >/dev/null || fail "xdotool is needed to answer the error box"
mkdir "$scratch/blocked"
echo "in the way" >"$scratch/blocked/EncryptedFiles"
start_program "$scratch/blocked" "$program"
box=
wait_for 10 "blocked start-up showed no error box" eval 'box=$(window_named "Cloakwing cannot start"); [ -n "$box" ]'
[ -z "$(window_named "Cloakwing by")" ] || fail "blocked start-up showed the main window"
xdotool windowfocus --sync "$box" key Return
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 1 ] || fail "blocked start-up exited with $status, not 1"
grep -q "EncryptedFiles" "$scratch/stderr.log" || fail "blocked start-up did not say why on stderr"

# Unpackaged: the banner is read from the launch folder, the icon from beside the program.
mkdir "$scratch/run"
cp "$(dirname "$program")/Cloake.png" "$scratch/run/"
start_program "$scratch/run" "$program"
expect_main_window
[ -d "$scratch/run/EncryptedFiles" ] && [ -d "$scratch/run/DecryptedFiles" ] || fail "output folders missing"
expect_banner
[ -n "$screenshot" ] && take_screenshot "$screenshot"
echo "window 620x520 'Cloakwing by' on $display${screenshot:+, screenshot $screenshot}"
