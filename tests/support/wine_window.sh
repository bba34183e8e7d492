# Shared by the scripts that drive the window for Windows under Wine as a user would
# (tests/ui/run_window_under_wine.sh, tests/packaging/check_windows_installer.sh). Source it
# after x_session.sh, which gives the display, `fail`, `wait_for` and the window lookups.
# The helpers read the caller's `x` and `y` (the main window's corner), `zone_x` and `zone_y`
# (where files are dropped) and `drag_source` (the X drag source program).

# start_wine FONTS_CONF [PREFIX]: a fresh Wine prefix (Wine keeps the font list it first found in
# a prefix), in the scratch folder unless named. Wine adds nothing to the desktop's menus.
start_wine() {
    export WINEPREFIX=${2:-$scratch/wine} WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export FONTCONFIG_FILE=$1
    wine_started=1
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
}

# stop_wine: ends every Wine program of the prefix start_wine made, and its server; nothing if
# none was made yet.
wine_started=
stop_wine() {
    [ -n "$wine_started" ] || return 0
    /usr/lib/wine/wineserver -k 2>/dev/null || true
}

# The newest delete-or-hide dialog: the last of ours in the stacking order.
newest_dialog() { windows_in_stacking_order '^Delete or Hide Original\?$' | tail -n1; }

# expect_password_shown: the typed password shows as dark marks inside the password field.
expect_password_shown() {
    sleep 0.3
    import -display "$display" -window root -crop 180x12+$((x + 192))+$((y + 131)) \
        "$scratch/field.png"
    local darkest
    darkest=$(convert "$scratch/field.png" -colorspace Gray -format '%[fx:minima]' info:)
    awk -v d="$darkest" 'BEGIN { exit !(d < 0.4) }' ||
        fail "the password field shows nothing of what was typed (darkest $darkest)"
}

# drag_onto_zone FILE...: drags the files from the X drag source onto the drop zone.
drag_onto_zone() {
    "$drag_source" "$@" >"$scratch/drag.log" 2>/dev/null &
    local source_pid=$! source_id=
    wait_for 10 "no drag source window" eval \
        'source_id=$(window_named "drag source"); [ -n "$source_id" ]'
    local sx sy
    read -r sx sy < <(corner_of "$source_id")
    drag $((sx + 60)) $((sy + 60)) "$zone_x" "$zone_y"
    wait_for 10 "the drag did not end" grep -q . "$scratch/drag.log"
    grep -q dropped "$scratch/drag.log" || fail "the drop zone refused the files"
    kill "$source_pid" 2>/dev/null || true
    wait "$source_pid" 2>/dev/null || true
}

# dismiss_boxes TITLE COUNT [SCREENSHOT]: waits for each of COUNT message boxes titled TITLE and
# closes it with Enter, as a user would; with SCREENSHOT, takes it while the last box is up.
dismiss_boxes() {
    local title=$1 count=$2 screenshot=${3:-} box='' previous=''
    for n in $(seq "$count"); do
        wait_for 30 "file $n: no '$title' box: $(cat "$scratch/stdout.log")" eval \
            'box=$(window_named "$title"); [ -n "$box" ] && [ "$box" != "$previous" ]'
        [ -n "$screenshot" ] && [ "$n" = "$count" ] && take_screenshot "$screenshot"
        xdotool windowactivate --sync "$box" key Return
        previous=$box
    done
}

# click_in_newest_dialog X_OFFSET: one click on a button of the newest delete-or-hide dialog,
# once its buttons take clicks (they wait half a second after they can be reached).
click_in_newest_dialog() {
    local dialog dx dy
    dialog=$(newest_dialog)
    [ -n "$dialog" ] || fail "no delete-or-hide dialog is open"
    read -r dx dy < <(corner_of "$dialog")
    sleep 0.7
    xdotool mousemove $((dx + $1)) $((dy + 90)) click 1
    wait_for 10 "the dialog stayed after its button was pressed" eval \
        '[ "$(newest_dialog)" != "$dialog" ]'
}
# The buttons' places in a delete-or-hide dialog, for click_in_newest_dialog.
hide_button=213 delete_button=104
