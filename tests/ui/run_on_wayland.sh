#!/usr/bin/env bash
# Starts the real program natively on Wayland: a headless weston in a private runtime folder,
# the program with QT_QPA_PLATFORM=wayland. It must put up its window ("Cloakwing by", drawn
# into a buffer) and say nothing on stderr. Usage: run_on_wayland.sh <program>
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

program=$(realpath "$1")
runtime="$scratch/runtime"
mkdir -m 700 "$runtime"
socket=cloakwing-test

XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" \
    --idle-time=0 >"$scratch/weston.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -S "$runtime/$socket" ] && break; sleep 0.1; done
[ -S "$runtime/$socket" ] || fail "weston did not come up: $(cat "$scratch/weston.log")"

mkdir "$scratch/run"
cp "$(dirname "$program")/Cloake.png" "$scratch/run/"
# WAYLAND_DEBUG shows what the program asks of the compositor; those lines are told apart
# from the rest of stderr by their leading timestamp.
start_program "$scratch/run" "$program" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" \
    QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client

protocol_line='^\[ *[0-9]*\.[0-9]*\]'
shown=
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null ||
        fail "the program ended: $(grep -v "$protocol_line" "$scratch/stderr.log")"
    if grep -q 'set_title("Cloakwing by")' "$scratch/stderr.log" &&
        grep -q 'wl_surface@[0-9]*\.attach(wl_buffer' "$scratch/stderr.log"; then
        shown=yes
        break
    fi
    sleep 0.1
done
[ -n "$shown" ] || fail "no window 'Cloakwing by' was drawn on Wayland"
sleep 0.5  # give late complaints the chance to show
complaints=$(grep -v "$protocol_line" "$scratch/stderr.log" | grep -v '^ *$' || true)
[ -z "$complaints" ] || fail "stderr on Wayland: $complaints"
expect_banner
echo "window 'Cloakwing by' drawn natively on Wayland, nothing on stderr"
