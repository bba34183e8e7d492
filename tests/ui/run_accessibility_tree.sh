#!/usr/bin/env bash
# The real program read through the AT-SPI accessibility tree over a private D-Bus session, as
# a screen reader reads it: the main window's names, roles and descriptions, the Encrypt drop
# zone's press opening the file chooser, a typed password's length, and a delete-or-hide
# dialog after a real drop. The trees read are written to the dump folder.
# Usage: run_accessibility_tree.sh <program> <drag_source> <probe> <dump folder>
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

program=$(realpath "$1")
drag_source=$(realpath "$2")
probe=$(realpath "$3")
dumps=$(realpath "$4")

# Nothing of the session may land in the home folder or in GSettings' store.
export HOME=$scratch/home GSETTINGS_BACKEND=memory
mkdir "$HOME"
session_bus_pid= launcher_pid= registry_pid=

# stop_accessibility: ends the bus launcher (which takes its accessibility bus with it), the
# registry, which the accessibility bus started and which leaves once that bus is gone, and the
# session bus.
stop_accessibility() {
    [ -n "$launcher_pid" ] && { kill "$launcher_pid" 2>/dev/null || true; wait "$launcher_pid" 2>/dev/null || true; }
    if [ -n "$registry_pid" ]; then
        for _ in $(seq 50); do kill -0 "$registry_pid" 2>/dev/null || break; sleep 0.1; done
        kill "$registry_pid" 2>/dev/null || true
    fi
    [ -n "$session_bus_pid" ] && { kill "$session_bus_pid" 2>/dev/null || true; wait "$session_bus_pid" 2>/dev/null || true; }
    launcher_pid= registry_pid= session_bus_pid=
}
trap 'stop_session; stop_accessibility; rm -rf "$scratch"' EXIT

start_xvfb
export DISPLAY=$display
start_window_manager

export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" >"$scratch/dbus.log" 2>&1 &
session_bus_pid=$!
wait_for_bus() { dbus-send --session --dest=org.freedesktop.DBus --print-reply / org.freedesktop.DBus.ListNames >/dev/null 2>&1; }
for _ in $(seq 100); do wait_for_bus && break; sleep 0.1; done
wait_for_bus || fail "the session bus did not come up: $(cat "$scratch/dbus.log")"
# Started here rather than by activation, so its process is ours to end; it puts its bus in
# the runtime folder.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/launcher.log" 2>&1 &
launcher_pid=$!
has_a11y_bus() { dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; }
for _ in $(seq 100); do has_a11y_bus && break; sleep 0.1; done
has_a11y_bus || fail "no accessibility bus: $(cat "$scratch/launcher.log")"

run="$scratch/run"
mkdir "$run"
cp "$(dirname "$program")/Cloake.png" "$run/"
echo "plain" >"$run/original.txt"
start_program "$run" "$program" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
expect_main_window

a11y_bus=$(dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress |
    sed -n 's/^ *string "\(.*\)"$/\1/p')
"$probe" main "$dumps/accessibility_main_window.txt" || fail "the main window reads wrong"
# The registry came up for the program; it is ours to see gone.
registry_pid=$(dbus-send --bus="$a11y_bus" --dest=org.freedesktop.DBus --print-reply / \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry |
    sed -n 's/^ *uint32 //p')

"$probe" press "$dumps/accessibility_file_chooser.txt" || fail "the drop zone's press opened no chooser"
chooser=$(window_named "Choose files to encrypt")
[ -n "$chooser" ] || fail "the chooser is in the tree but not on the screen"
xdotool windowactivate --sync "$chooser" key Escape
wait_for 10 "the chooser stayed open" eval '[ -z "$(window_named "Choose files to encrypt")" ]'
read -r x y < <(corner_of "$main_id")
# The probe's TYPED_PASSWORD, a character outside the BMP among them, as real keys. xdotool
# types a character the keyboard lacks by mapping it to a spare key just for the press, and the
# program may read the keyboard's map after it was taken back; mapped here for the session, that
# key always means the character.
# awk reads the whole list: stopping early would leave xmodmap writing into a closed pipe.
spare_key=$(xmodmap -pke | awk 'NF == 3 && !found { print $2; found = 1 }')
[ -n "$spare_key" ] || fail "the keyboard has no spare key"
xmodmap -e "keycode $spare_key = U1F44D"
# xdotool reads its text in the locale's encoding.
LC_ALL=C.UTF-8 type_encryption_password "$main_id" 'A!👍bcdef'
"$probe" typed "$dumps/accessibility_typed_password.txt" || fail "the typed password reads wrong"
"$drag_source" "$run/original.txt" >"$scratch/drag.log" 2>/dev/null &
source_pid=$!
source_id=
wait_for 10 "no drag source window" eval 'source_id=$(window_named "drag source"); [ -n "$source_id" ]'
read -r sx sy < <(corner_of "$source_id")
drag $((sx + 60)) $((sy + 60)) $((x + 310)) $((y + 312))
wait_for 10 "the drag did not end" grep -q . "$scratch/drag.log"
kill "$source_pid" 2>/dev/null || true
wait "$source_pid" 2>/dev/null || true
grep -q dropped "$scratch/drag.log" || fail "the drop zone refused the file"
wait_for 20 "no 'Encrypted' box" eval '[ -n "$(window_named Encrypted)" ]'
xdotool windowactivate --sync "$(window_named Encrypted)" key Return
"$probe" dialog "$dumps/accessibility_dialog.txt" || fail "the delete-or-hide dialog reads wrong"
echo "the window and a delete-or-hide dialog read right through AT-SPI"
