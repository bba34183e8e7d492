#!/usr/bin/env bash
# The window for Windows, as a user drives it, under Wine on a private X server with openbox:
# a password typed into the Encrypt page, three files dragged in from an X drag source (Wine
# hands them to the window as a Windows drop), the Hide and Delete of the dialogs that follow,
# then the .enc files dragged onto the Decrypt page. What comes back must be byte for byte what
# went in, and the Linux command line must open what the Windows window wrote.
# Usage: [SIZE=WIDTHxHEIGHT] run_window_under_wine.sh <Cloakwing folder> <drag_source> <Linux cloakwing-cli>
#                                 <wine-fonts.conf> [folder for a screenshot]
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

deployed=$(realpath "$1")
drag_source=$(realpath "$2")
linux_cli=$(realpath "$3")
fonts_conf=$(realpath "$4")
shots=${5:+$(realpath "$5")}
password='Secret#1'

# A fresh prefix: Wine keeps the font list it first found in the prefix.
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export FONTCONFIG_FILE=$fonts_conf
trap 'stop_session; /usr/lib/wine/wineserver -k 2>/dev/null || true; cleanup' EXIT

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

# dismiss_boxes TITLE COUNT: waits for each of COUNT message boxes titled TITLE and closes it
# with Enter, as a user would.
dismiss_boxes() {
    local title=$1 count=$2 box='' previous=''
    for n in $(seq "$count"); do
        wait_for 30 "file $n: no '$title' box: $(cat "$scratch/stdout.log")" eval \
            'box=$(window_named "$title"); [ -n "$box" ] && [ "$box" != "$previous" ]'
        [ -n "$shots" ] && [ "$n" = "$count" ] && [ "$title" = Decrypted ] &&
            take_screenshot "$shots/window_under_wine.png"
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

start_xvfb "${SIZE:-1280x1024}x24"
export DISPLAY=$display
start_window_manager

app=$scratch/app sources=$scratch/sources originals=$scratch/originals
cp -r "$deployed" "$app"
mkdir -p "$sources" "$originals"
printf 'plain text one\n' >"$sources/notes.txt"
printf 'des lettres hors ASCII\n' >"$sources/données résumé.txt"
head -c 3000000 /dev/urandom >"$sources/photo.bin"
cp "$sources"/* "$originals/"
names=("notes.txt" "données résumé.txt" "photo.bin")

/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
printf '#!/bin/sh\nexec /usr/lib/wine/wine64 cloakwing.exe\n' >"$scratch/under-wine"
chmod +x "$scratch/under-wine"
start_program "$app" "$scratch/under-wine"
wait_for 60 "no window titled 'Cloakwing by' under Wine" eval \
    'xwininfo -display "$display" -name "Cloakwing by" >/dev/null 2>&1'
expect_main_window
main_id=$(sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$window_info")
read -r x y < <(corner_of "$main_id")
# The Encrypt page's zone lies lower than the Decrypt page's, under the second entry.
zone_x=$((x + 310)) zone_y=$((y + 312))

# Encrypt: the password twice, the drop, a box for each file.
xdotool windowactivate --sync "$main_id" mousemove $((x + 310)) $((y + 137)) click 1
xdotool type --delay 40 "$password"
xdotool key Tab
xdotool type --delay 40 "$password"
expect_password_shown
drag_onto_zone "$sources/${names[0]}" "$sources/${names[1]}" "$sources/${names[2]}"
dismiss_boxes Encrypted 3
for name in "${names[@]}"; do
    [ -s "$app/EncryptedFiles/$name.enc" ] || fail "no EncryptedFiles/$name.enc"
done

# The newest dialog is the last file's: Hide it. The one before: Delete it.
click_in_newest_dialog 213
# Wine keeps a file's Windows attributes in an extended attribute, as a hexadecimal number.
attributes=$(python3 -c 'import os, sys; print(os.getxattr(sys.argv[1], "user.DOSATTRIB").decode())' \
    "$sources/photo.bin" 2>/dev/null) || attributes=0
[ $((attributes & 0x2)) -ne 0 ] ||
    fail "Hide left photo.bin without the hidden attribute (Wine's record: $attributes)"
click_in_newest_dialog 104
[ ! -e "$sources/${names[1]}" ] || fail "Delete left ${names[1]} in place"
cmp -s "$sources/notes.txt" "$originals/notes.txt" || fail "notes.txt changed"

# The Linux command line opens what the Windows window wrote.
printf '%s\n' "$password" | "$linux_cli" decrypt --password-stdin --output-dir "$scratch/linux" \
    "$app/EncryptedFiles"/*.enc >/dev/null
for name in "${names[@]}"; do
    cmp -s "$scratch/linux/$name" "$originals/$name" || fail "Linux opened $name.enc wrongly"
done

# Decrypt: the other page, the password, the .enc files dropped.
xdotool mousemove $((x + 365)) $((y + 88)) click 1 mousemove $((x + 310)) $((y + 137)) click 1
xdotool type --delay 40 "$password"
zone_y=$((y + 250))
drag_onto_zone "$app/EncryptedFiles/${names[0]}.enc" "$app/EncryptedFiles/${names[1]}.enc" \
    "$app/EncryptedFiles/${names[2]}.enc"
dismiss_boxes Decrypted 3
for name in "${names[@]}"; do
    cmp -s "$app/DecryptedFiles/$name" "$originals/$name" ||
        fail "DecryptedFiles/$name is not what was encrypted"
done
echo "under Wine: typed, dropped, encrypted 3 files, hid one, deleted one, decrypted all 3"
