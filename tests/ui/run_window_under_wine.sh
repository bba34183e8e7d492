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
source "$(dirname "$0")/../support/wine_window.sh"
# Wine keeps its server's socket folder in TMPDIR and leaves it there: it goes in the scratch
# folder, which goes with the rest (a short path: the socket's must fit in 108 bytes).
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"

deployed=$(realpath "$1")
drag_source=$(realpath "$2")
linux_cli=$(realpath "$3")
fonts_conf=$(realpath "$4")
shots=${5:+$(realpath "$5")}
password='Secret#1'

trap 'stop_session; stop_wine; cleanup' EXIT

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

start_wine "$fonts_conf"
printf '#!/bin/sh\nexec /usr/lib/wine/wine64 cloakwing.exe\n' >"$scratch/under-wine"
chmod +x "$scratch/under-wine"
start_program "$app" "$scratch/under-wine"
wait_for 60 "no window titled 'Cloakwing by' under Wine" eval \
    'xwininfo -display "$display" -name "Cloakwing by" >/dev/null 2>&1'
expect_main_window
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
click_in_newest_dialog "$hide_button"
# Wine keeps a file's Windows attributes in an extended attribute, as a hexadecimal number.
attributes=$(python3 -c 'import os, sys; print(os.getxattr(sys.argv[1], "user.DOSATTRIB").decode())' \
    "$sources/photo.bin" 2>/dev/null) || attributes=0
[ $((attributes & 0x2)) -ne 0 ] ||
    fail "Hide left photo.bin without the hidden attribute (Wine's record: $attributes)"
click_in_newest_dialog "$delete_button"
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
dismiss_boxes Decrypted 3 "${shots:+$shots/window_under_wine.png}"
for name in "${names[@]}"; do
    cmp -s "$app/DecryptedFiles/$name" "$originals/$name" ||
        fail "DecryptedFiles/$name is not what was encrypted"
done
echo "under Wine: typed, dropped, encrypted 3 files, hid one, deleted one, decrypted all 3"
