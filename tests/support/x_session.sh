# Shared by the scripts that start the real program: a private display server (Xvfb here, or
# the caller's own in $server_pid) and a look at the program's window. Source it; it installs
# its own cleanup on EXIT.

scratch=$(mktemp -d)
# Qt makes /tmp/runtime-$USER when no runtime folder is set, and leaves it; the programs started
# here get one inside the scratch folder, which goes with the rest.
export XDG_RUNTIME_DIR=$scratch/xdg-runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
server_pid=
wm_pid=
app_pid=
display=

# stop_session: ends the program, the window manager and the server this script started.
stop_session() {
    local pid
    for pid in "$app_pid" "$wm_pid" "$server_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    for pid in "$app_pid" "$wm_pid" "$server_pid"; do
        [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
    done
    app_pid= wm_pid= server_pid= display=
}

cleanup() {
    stop_session
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# start_xvfb [WIDTHxHEIGHTxDEPTH]: a private X server, 1024x768x24 unless told, on the display
# CLOAKWING_X_DISPLAY names (":95") or else on the first one free. The server picks that one
# itself (-displayfd): a display is taken by binding its socket, which only one server can, so
# servers started at the same moment, as ctest -j starts the window tests, never share one; a
# free-looking number chosen here could be taken by another between the look and the start.
# It listens on Linux's abstract socket alone (-nolisten unix), which every client here tries
# first, so it leaves nothing in /tmp.
start_xvfb() {
    local screen=${1:-1024x768x24} chosen=()
    [ -n "${CLOAKWING_X_DISPLAY:-}" ] && chosen=("$CLOAKWING_X_DISPLAY")
    : >"$scratch/display"
    # -noreset: the server must not restart when the readiness probe disconnects.
    Xvfb "${chosen[@]}" -displayfd 3 -screen 0 "$screen" -nolisten tcp -nolisten unix -noreset \
        3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
    server_pid=$!
    # The server writes its display number once it takes connections.
    for _ in $(seq 100); do
        grep -q . "$scratch/display" && break
        kill -0 "$server_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
        sleep 0.1
    done
    display=:$(head -n1 "$scratch/display")
    [ "$display" != ":" ] || fail "Xvfb did not come up: $(cat "$scratch/xvfb.log")"
    xdpyinfo -display "$display" >/dev/null 2>&1 || fail "Xvfb did not answer on $display"
}

# start_window_manager: openbox on the private display, so windows get frames, stacking and
# focus as on a desktop.
start_window_manager() {
    DISPLAY="$display" openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
        xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return
        sleep 0.1
    done
    fail "openbox did not come up on $display"
}

# start_program FOLDER PROGRAM [env options...]: runs PROGRAM in FOLDER on the private display,
# its output in $scratch/stdout.log and $scratch/stderr.log.
start_program() {
    local folder=$1 program=$2
    shift 2
    (cd "$folder" && exec env "$@" DISPLAY="$display" "$program" >"$scratch/stdout.log" 2>"$scratch/stderr.log") &
    app_pid=$!
}

# Waits for the main window and checks its title and fixed size (620x520 unless told, as
# WIDTH HEIGHT in screen pixels). Leaves xwininfo's report in $window_info and the window's id
# in $main_id.
window_info=
main_id=
expect_main_window() {
    local want_width=${1:-620} want_height=${2:-520}
    local info=
    for _ in $(seq 100); do
        info=$(xwininfo -display "$display" -name "Cloakwing by" 2>/dev/null) && break
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$scratch/stderr.log")"
        sleep 0.1
    done
    [ -n "$info" ] || fail "no window titled 'Cloakwing by' appeared"
    local width height
    width=$(sed -n 's/^ *Width: //p' <<<"$info")
    height=$(sed -n 's/^ *Height: //p' <<<"$info")
    [ "$width" = "$want_width" ] && [ "$height" = "$want_height" ] ||
        fail "window is ${width}x${height}, not ${want_width}x${want_height}"
    window_info=$info
    main_id=$(sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$info")
}

expect_banner() {
    if grep -q "Logo load error:" "$scratch/stdout.log"; then
        fail "banner did not load: $(cat "$scratch/stdout.log")"
    fi
}

# wait_for SECONDS DESCRIPTION COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; fails with DESCRIPTION after SECONDS, or at once if the program ended.
wait_for() {
    local tenths=$(($1 * 10)) what=$2
    shift 2
    for _ in $(seq "$tenths"); do
        "$@" && return
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$scratch/stderr.log")"
        sleep 0.1
    done
    fail "$what"
}

# window_named TITLE: the id of a visible window titled exactly TITLE, if there is one.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

# drag FROM_X FROM_Y TO_X TO_Y: press, move there in small steps as a hand would, release.
drag() {
    xdotool mousemove "$1" "$2" mousedown 1
    for i in $(seq 1 15); do
        xdotool mousemove $(($1 + ($3 - $1) * i / 15)) $(($2 + ($4 - $2) * i / 15))
        sleep 0.03
    done
    sleep 0.2
    xdotool mouseup 1
}

# Top-left corner of a window's client area, "X Y".
corner_of() {
    xwininfo -display "$display" -id "$1" |
        sed -n 's/^ *Absolute upper-left [XY]: *//p' | paste -sd' '
}

# windows_in_stacking_order TITLE_PATTERN: the ids of the visible windows whose title matches
# the xdotool pattern, the one at the bottom of the stack first.
windows_in_stacking_order() {
    local ours
    ours=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || true
    xprop -display "$display" -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' |
        awk -v ours="$ours" 'BEGIN { n = split(ours, ids, "\n")
                                     for (i = 1; i <= n; i++) mine[sprintf("0x%x", ids[i])] = ids[i] }
                             $0 in mine { print mine[$0] }'
}

# type_encryption_password MAIN_WINDOW PASSWORD: clicks the Encrypt page's password entry and
# types PASSWORD there and, after Tab, into its confirmation.
type_encryption_password() {
    local x y
    read -r x y < <(corner_of "$1")
    xdotool windowactivate --sync "$1" mousemove $((x + 310)) $((y + 139)) click 1
    xdotool type --delay 20 "$2"
    xdotool key Tab
    xdotool type --delay 20 "$2"
}

take_screenshot() {
    sleep 0.5  # let the first frame settle
    import -display "$display" -window root "$1" || fail "screenshot failed"
}
