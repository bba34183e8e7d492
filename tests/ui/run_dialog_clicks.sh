#!/usr/bin/env bash
# The real program under a window manager, driven by real input: ten files dragged onto the
# Encrypt zone leave ten delete-or-hide dialogs, each at a place of its own and none under
# the pointer; a click on an older dialog's Delete removes nothing and leaves the newest in
# front with the keyboard; and a habitual double-click on the newest Delete removes one file,
# not two.
# Usage: run_dialog_clicks.sh <program> <drag_source> [folder for screenshots]
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

program=$(realpath "$1")
drag_source=$(realpath "$2")
shots=${3:+$(realpath "$3")}
dialog_title="Delete or Hide Original?"

# The ids of the open delete-or-hide dialogs, oldest at the bottom of the stack first.
dialogs_in_stacking_order() { windows_in_stacking_order "^${dialog_title//\?/\\?}\$"; }

dialog_count_is() { [ "$(dialogs_in_stacking_order | wc -l)" -eq "$1" ]; }
box_id() { window_named Encrypted; }
box_is_up() { [ -n "$(box_id)" ]; }

run_at() {
    local size=$1
    start_xvfb "${size}x24"
    export DISPLAY=$display
    start_window_manager
    local run="$scratch/run-$size"
    mkdir -p "$run"
    cp "$(dirname "$program")/Cloake.png" "$run/"
    local files=()
    for n in $(seq -w 1 10); do
        echo "plain $n" >"$run/d$n.txt"
        files+=("$run/d$n.txt")
    done
    start_program "$run" "$program"
    expect_main_window
    local x y
    read -r x y < <(corner_of "$main_id")

    type_encryption_password "$main_id" 'Secret!1'
    "$drag_source" "${files[@]}" >"$scratch/drag.log" 2>/dev/null &
    local source_pid=$!
    local source_id=
    wait_for 10 "no drag source window" eval 'source_id=$(window_named "drag source"); [ -n "$source_id" ]'
    local sx sy
    read -r sx sy < <(corner_of "$source_id")
    drag $((sx + 60)) $((sy + 60)) $((x + 310)) $((y + 312))
    wait_for 10 "the drag did not end" grep -q . "$scratch/drag.log"
    grep -q dropped "$scratch/drag.log" || fail "$size: the drop zone refused the files"

    # Each file: its dialog, then the "Encrypted" box, dismissed with Enter.
    local box= previous_box=
    for n in $(seq 1 10); do
        wait_for 10 "file $n: no 'Encrypted' box" eval 'box=$(box_id); [ -n "$box" ] && [ "$box" != "$previous_box" ]'
        xdotool windowactivate --sync "$box" key Return
        previous_box=$box
    done
    wait_for 10 "the last box stayed" eval '! box_is_up' 
    kill "$source_pid" 2>/dev/null || true
    wait "$source_pid" 2>/dev/null || true

    local dialogs places pointer_x pointer_y
    dialogs=$(dialogs_in_stacking_order)
    [ "$(wc -l <<<"$dialogs")" -eq 10 ] || fail "$size: $(wc -l <<<"$dialogs") dialogs, not 10"
    places=$(while read -r id; do corner_of "$id"; done <<<"$dialogs")
    [ "$(sort -u <<<"$places" | wc -l)" -eq 10 ] ||
        fail "$size: dialogs share places: $(paste -sd, <<<"$places")"
    eval "$(xdotool getmouselocation --shell)"
    while read -r id; do
        local geometry
        geometry=$(xwininfo -display "$display" -id "$id")
        local left top width height
        left=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
        top=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
        width=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
        height=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
        if [ "$X" -ge "$left" ] && [ "$X" -lt $((left + width)) ] &&
            [ "$Y" -ge "$top" ] && [ "$Y" -lt $((top + height)) ]; then
            fail "$size: a dialog opened under the pointer"
        fi
    done <<<"$dialogs"
    [ -n "$shots" ] && take_screenshot "$shots/dialogs_$size.png"

    # A click on an older dialog's Delete while the newest holds the grab: nothing is removed,
    # and the newest keeps the front and the keyboard, so a key meant for it cannot land on
    # the older one.
    local newest nx ny older=
    newest=$(tail -1 <<<"$dialogs")
    read -r nx ny < <(corner_of "$newest")
    sleep 0.7
    while read -r id; do
        [ "$id" = "$newest" ] && continue
        read -r x y < <(corner_of "$id")
        if [ $((x + 90)) -lt "$nx" ] || [ $((x + 90)) -ge $((nx + 320)) ] ||
            [ $((y + 92)) -lt "$ny" ] || [ $((y + 92)) -ge $((ny + 160)) ]; then
            older=$id
            break
        fi
    done <<<"$dialogs"
    [ -n "$older" ] || fail "$size: every older dialog's Delete lies under the newest"
    if [ -n "$older" ]; then
        read -r x y < <(corner_of "$older")
        xdotool mousemove $((x + 90)) $((y + 92)) click 1
        sleep 0.5
        [ "$(find "$run" -maxdepth 1 -name 'd*.txt' | wc -l)" -eq 10 ] ||
            fail "$size: a click on a dialog behind the newest removed a file"
        [ "$(xdotool getactivewindow)" = "$newest" ] ||
            fail "$size: a click on a dialog behind the newest took the keyboard from it"
        [ "$(dialogs_in_stacking_order | tail -1)" = "$newest" ] ||
            fail "$size: a dialog behind the newest came in front of it"
        [ -n "$shots" ] && take_screenshot "$shots/dialogs_${size}_after_a_click_behind.png"
    fi

    # A double-click on the newest dialog's Delete, once its buttons take clicks.
    read -r x y < <(corner_of "$newest")
    sleep 0.7
    xdotool mousemove $((x + 90)) $((y + 92)) click --repeat 2 --delay 120 1
    sleep 1
    local left_over
    left_over=$(find "$run" -maxdepth 1 -name 'd*.txt' | wc -l)
    [ "$left_over" -eq 9 ] || fail "$size: a double-click on Delete left $left_over of 10 files"
    [ ! -e "$run/d10.txt" ] || fail "$size: the newest dialog's file is still there"
    dialog_count_is 9 || fail "$size: $(dialogs_in_stacking_order | wc -l) dialogs after one Delete"
    stop_session
    echo "$size: 10 dialogs at 10 places, a double-click on Delete removed one file"
}

for size in ${SIZES:-1280x1024 1366x768 1920x1080}; do run_at "$size"; done
