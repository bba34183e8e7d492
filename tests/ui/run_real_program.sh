#!/usr/bin/env bash
# Starts the real program on a private X display, as a user would from its build folder, and
# checks what shows up. Usage: run_real_program.sh <program> [screenshot.png]
set -euo pipefail

program=$(realpath "$1")
screenshot=${2:-}
scratch=$(mktemp -d)
xvfb_pid=
app_pid=

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$app_pid" ] && wait "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A start-up that cannot make its folders ends before any window, with status 1.
mkdir "$scratch/blocked"
echo "in the way" >"$scratch/blocked/EncryptedFiles"
status=0
(cd "$scratch/blocked" && QT_QPA_PLATFORM=offscreen "$program" >/dev/null 2>"$scratch/blocked.err") || status=$?
[ "$status" -eq 1 ] || fail "blocked start-up exited with $status, not 1"
grep -q "EncryptedFiles" "$scratch/blocked.err" || fail "blocked start-up did not say why on stderr"

display=
for n in $(seq 91 160); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free X display"
# -noreset: the server must not restart when the readiness probe disconnects.
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo -display "$display" >/dev/null 2>&1 || fail "Xvfb did not come up on $display"

# Unpackaged: the banner is read from the launch folder, the icon from beside the program.
mkdir "$scratch/run"
cp "$(dirname "$program")/Cloake.png" "$scratch/run/"
(cd "$scratch/run" && exec env DISPLAY="$display" "$program" >"$scratch/stdout.log" 2>"$scratch/stderr.log") &
app_pid=$!

info=
for _ in $(seq 100); do
    info=$(xwininfo -display "$display" -name "Cloakwing by" 2>/dev/null) && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$scratch/stderr.log") / Xvfb: $(cat "$scratch/xvfb.log")"
    sleep 0.1
done
[ -n "$info" ] || fail "no window titled 'Cloakwing by' appeared"
width=$(sed -n 's/^ *Width: //p' <<<"$info")
height=$(sed -n 's/^ *Height: //p' <<<"$info")
[ "$width" = 620 ] && [ "$height" = 520 ] || fail "window is ${width}x${height}, not 620x520"
[ -d "$scratch/run/EncryptedFiles" ] && [ -d "$scratch/run/DecryptedFiles" ] || fail "output folders missing"
if grep -q "Logo load error:" "$scratch/stdout.log"; then fail "banner did not load"; fi

if [ -n "$screenshot" ]; then
    sleep 0.5  # let the first frame settle
    import -display "$display" -window root "$screenshot" || fail "screenshot failed"
fi
echo "window 620x520 'Cloakwing by' on $display${screenshot:+, screenshot $screenshot}"
