#!/usr/bin/env bash
# Starts the real program on a private X display, as a user would from its build folder, and
# checks what shows up. Usage: run_real_program.sh <program> [screenshot.png]
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

program=$(realpath "$1")
screenshot=${2:-}

# A start-up that cannot make its folders ends before any window, with status 1.
mkdir "$scratch/blocked"
echo "in the way" >"$scratch/blocked/EncryptedFiles"
status=0
(cd "$scratch/blocked" && QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>"$scratch/blocked.err") || status=$?
[ "$status" -eq 1 ] || fail "blocked start-up exited with $status, not 1"
grep -q "EncryptedFiles" "$scratch/blocked.err" || fail "blocked start-up did not say why on stderr"

start_xvfb
# Unpackaged: the banner is read from the launch folder, the icon from beside the program.
mkdir "$scratch/run"
cp "$(dirname "$program")/Cloake.png" "$scratch/run/"
start_program "$scratch/run" "$program"
expect_main_window
[ -d "$scratch/run/EncryptedFiles" ] && [ -d "$scratch/run/DecryptedFiles" ] || fail "output folders missing"
expect_banner
[ -n "$screenshot" ] && take_screenshot "$screenshot"
echo "window 620x520 'Cloakwing by' on $display${screenshot:+, screenshot $screenshot}"
