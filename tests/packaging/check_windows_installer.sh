#!/usr/bin/env bash
# The installer for Windows, as a standard user meets it, under Wine: builds it
# (scripts/package.sh), installs it silently into a fresh prefix where another program already
# owns .enc files, starts the window from its Start-menu shortcut (first with a file where its
# Documents folder must go, which must bring up an error box, then for real), encrypts and
# decrypts a file through the window with real input, decrypts with the installed command line,
# uninstalls silently, and checks that nothing of the program is left but the user's outputs and
# that the other program's hold on .enc is as it was.
# Runs only when the cross-built Qt is in the cache (scripts/windows-qt.sh builds it in about
# 25 minutes); says so and passes otherwise. Everything it makes stays in
# build-windows-window/installer-test/: the installer and zip, Wine's server folder, the scratch
# folder with the prefix (removed at the end), the screenshot of the installed window
# (installed_under_wine.png) and, when it fails, the screen as it was (failure.png).
# Usage: check_windows_installer.sh [LINUX_BUILD]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
linux_build=$(realpath "${1:-$repo/build}")
if ! "$repo/scripts/windows-qt-cached.sh" >/dev/null; then
    echo "skipped: the Windows installer check needs the cross-built Qt in the cache;" \
        "scripts/windows-window.sh builds it (about 25 minutes the first time)"
    exit 0
fi

out=$repo/build-windows-window/installer-test
rm -rf "$out"
mkdir -p "$out/tmp"
# Wine keeps its server's socket folder in TMPDIR, and the X session its scratch folder.
export TMPDIR=$out/tmp

. "$repo/scripts/debian-source.sh"
# fonts-wine: Wine's own Tahoma, which Windows' dialog font stands for (HACKING.md).
install_missing fonts-wine fonts-liberation xvfb x11-utils openbox xdotool imagemagick unzip icoutils
cmake --build "$linux_build" --target drag_source >&2
LINUX_BUILD=$linux_build "$repo/scripts/package.sh" "$out/dist" windows >&2
installer=$(ls "$out"/dist/Cloakwing-*-setup.exe)

source "$repo/tests/support/x_session.sh"
source "$repo/tests/support/wine_window.sh"
# A failure leaves what the screen showed beside the prefix.
on_exit() {
    [ "$1" = 0 ] || [ -z "$display" ] ||
        import -display "$display" -window root "$out/failure.png" 2>/dev/null || true
    stop_session
    stop_wine
    cleanup
}
trap 'on_exit $?' EXIT
drag_source=$linux_build/tests/ui/drag_source
password='Secret#1'
wine=/usr/lib/wine/wine64

# Wine links the user's Documents to the Unix home: a home of the check's own.
export HOME=$scratch/home
mkdir -p "$HOME"
start_wine "$repo/scripts/wine-fonts.conf"

# windows_folder VARIABLE: the Unix path of a folder Windows names in an environment variable.
windows_folder() {
    local windows
    windows=$("$wine" cmd /c "echo %$1%" | tr -d '\r')
    realpath -m "$("$wine" winepath -u "$windows" 2>/dev/null)"
}
# registry_value KEY NAME: the value's data, or nothing (and failure) when it is not there.
registry_value() {
    local query=(/v "$2")
    [ "$2" = "" ] && query=(/ve)
    "$wine" reg query "$1" "${query[@]}" 2>/dev/null | tr -d '\r' |
        sed -n 's/^    [^ ].*    REG_[A-Z_]*    //p' | grep .
}
has_key() { "$wine" reg query "$1" >/dev/null 2>&1; }
has_value() { "$wine" reg query "$1" /v "$2" >/dev/null 2>&1; }

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Cloakwing'
progid_key='HKCU\Software\Classes\Cloakwing.EncryptedFile'
enc_key='HKCU\Software\Classes\.enc'
# Another program already opens .enc files and is their default.
"$wine" reg add "$enc_key" /ve /d OtherTool.enc /f >/dev/null
"$wine" reg add "$enc_key\\OpenWithProgids" /v OtherTool.enc /d "" /f >/dev/null

# Installed silently, as the user: no rights asked (Wine has no elevation to ask for, so the
# installer's manifest is read), into the user's own programs folder.
wrestool -x --raw --type=24 "$installer" | grep -q 'level="asInvoker"' ||
    fail "the installer asks Windows for more than the user's own rights"
"$wine" "$installer" /S
/usr/lib/wine/wineserver -w
install=$(windows_folder LOCALAPPDATA)/Programs/Cloakwing
start_menu=$(windows_folder APPDATA)/Microsoft/Windows/Start\ Menu/Programs
documents=$(realpath -m "$(windows_folder USERPROFILE)/Documents")
for file in cloakwing.exe cloakwing-cli.exe uninstall.exe Cloake.png Qt6Widgets.dll \
    platforms/qwindows.dll licenses/Qt.txt licenses/OpenSSL.txt cloakwing-packaged.txt; do
    [ -f "$install/$file" ] || fail "the installer put no $file into $install"
done
# The zip is the installed folder, less the uninstaller.
zip_file=$(ls "$out"/dist/Cloakwing-*-windows-x64.zip)
diff <(unzip -Z1 "$zip_file" | grep -v '/$' | sed 's|^Cloakwing/||' | sort) \
    <(cd "$install" && find . -type f ! -name uninstall.exe | sed 's|^\./||' | sort) ||
    fail "the zip and the installed folder differ"
shortcut="$start_menu/Cloakwing.lnk"
[ -f "$shortcut" ] || fail "no Start-menu shortcut in $start_menu: $(ls "$start_menu")"
for name in DisplayName DisplayVersion DisplayIcon UninstallString EstimatedSize; do
    registry_value "$uninstall_key" "$name" >/dev/null || fail "the uninstall entry has no $name"
done
registry_value "$uninstall_key" DisplayIcon | grep -q 'cloakwing\.exe' ||
    fail "the uninstall entry's icon is not the program's"
registry_value "$progid_key\\DefaultIcon" "" | grep -q 'cloakwing\.exe' ||
    fail "the .enc type of Cloakwing has no icon of the program"
has_value "$enc_key\\OpenWithProgids" Cloakwing.EncryptedFile ||
    fail ".enc does not list Cloakwing under OpenWithProgids"
[ "$(registry_value "$enc_key" "")" = OtherTool.enc ] ||
    fail "the installer took .enc over from the program that had it"

start_xvfb 1024x768x24
export DISPLAY=$display
start_window_manager
# What the Start menu does with the shortcut: the program it names, started in the folder it
# names. (Wine's `start` hands a shortcut on without waiting for the program, so the check
# reads the shortcut itself, to see the program end and its exit status.)
{ read -r target; read -r start_in; } < <("$repo/tests/packaging/shortcut_target.py" "$shortcut" |
    tr -d '\r')
[ "$(realpath -m "$("$wine" winepath -u "$target" 2>/dev/null)")" = "$install/cloakwing.exe" ] ||
    fail "the Start-menu shortcut starts $target, not the installed cloakwing.exe"
start_in=$(realpath -m "$("$wine" winepath -u "$start_in" 2>/dev/null)")
printf '#!/bin/sh\nexec %s %q\n' "$wine" "$target" >"$scratch/from-shortcut"
chmod +x "$scratch/from-shortcut"

# A file where the program's folder in Documents must go: the start fails, and says so in a box
# (a program started from a menu has nowhere else to say it).
mkdir -p "$documents"
touch "$documents/Cloakwing"
start_program "$start_in" "$scratch/from-shortcut"
wait_for 60 "a start that cannot make its folder showed no error box" eval \
    'box=$(window_named "Cloakwing cannot start"); [ -n "$box" ]'
xdotool windowactivate --sync "$box" key Return
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 1 ] || fail "the failed start ended with status $status, not 1"
rm "$documents/Cloakwing"

# For real: the window from the shortcut, its folders in Documents\Cloakwing.
start_program "$start_in" "$scratch/from-shortcut"
wait_for 60 "no window titled 'Cloakwing by' from the Start-menu shortcut" eval \
    'xwininfo -display "$display" -name "Cloakwing by" >/dev/null 2>&1'
expect_main_window
read -r x y < <(corner_of "$main_id")
folders=$documents/Cloakwing
[ -d "$folders/EncryptedFiles" ] && [ -d "$folders/DecryptedFiles" ] ||
    fail "the installed window made no folders in $folders"
[ ! -e "$start_in/EncryptedFiles" ] && [ ! -e "$start_in/DecryptedFiles" ] ||
    fail "the installed window made its folders where it was started, $start_in"
expect_banner
take_screenshot "$out/installed_under_wine.png"

sources=$scratch/sources
mkdir -p "$sources"
head -c 200000 /dev/urandom >"$sources/report.pdf"
cp "$sources/report.pdf" "$scratch/original"
xdotool windowactivate --sync "$main_id" mousemove $((x + 310)) $((y + 137)) click 1
xdotool type --delay 40 "$password"
xdotool key Tab
xdotool type --delay 40 "$password"
expect_password_shown
zone_x=$((x + 310)) zone_y=$((y + 312))
drag_onto_zone "$sources/report.pdf"
dismiss_boxes Encrypted 1
[ -s "$folders/EncryptedFiles/report.pdf.enc" ] ||
    fail "no report.pdf.enc in Documents\\Cloakwing\\EncryptedFiles"
click_in_newest_dialog "$delete_button"

xdotool mousemove $((x + 365)) $((y + 88)) click 1 mousemove $((x + 310)) $((y + 137)) click 1
xdotool type --delay 40 "$password"
zone_y=$((y + 250))
drag_onto_zone "$folders/EncryptedFiles/report.pdf.enc"
dismiss_boxes Decrypted 1
cmp -s "$folders/DecryptedFiles/report.pdf" "$scratch/original" ||
    fail "Documents\\Cloakwing\\DecryptedFiles\\report.pdf is not what was encrypted"
click_in_newest_dialog "$hide_button"

# The installed command line opens what the installed window wrote.
printf '%s\n' "$password" | "$wine" "$install/cloakwing-cli.exe" decrypt --password-stdin \
    --output-dir "$("$wine" winepath -w "$scratch/by-cli")" \
    "$("$wine" winepath -w "$folders/EncryptedFiles/report.pdf.enc")" >/dev/null
cmp -s "$scratch/by-cli/report.pdf" "$scratch/original" ||
    fail "the installed cloakwing-cli.exe did not open what the window wrote"

# Closed as a user closes it; then uninstalled silently.
xdotool windowactivate --sync "$main_id" key alt+F4
wait "$app_pid" || fail "the window ended with a failure when closed"
app_pid=
"$wine" "$install/uninstall.exe" /S
/usr/lib/wine/wineserver -w

[ ! -e "$install" ] || fail "the uninstaller left $install: $(ls -A "$install")"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu shortcut"
! has_key "$uninstall_key" || fail "the uninstaller left its uninstall entry"
! has_key "$progid_key" || fail "the uninstaller left the .enc type of Cloakwing"
! has_key 'HKCU\Software\Cloakwing' || fail "the program left settings in the registry"
! has_value "$enc_key\\OpenWithProgids" Cloakwing.EncryptedFile ||
    fail "the uninstaller left Cloakwing under .enc's OpenWithProgids"
has_value "$enc_key\\OpenWithProgids" OtherTool.enc ||
    fail "the uninstaller took the other program out of .enc's OpenWithProgids"
[ "$(registry_value "$enc_key" "")" = OtherTool.enc ] ||
    fail "the uninstaller changed the other program's default for .enc"
[ -s "$folders/EncryptedFiles/report.pdf.enc" ] && [ -s "$folders/DecryptedFiles/report.pdf" ] ||
    fail "the uninstaller took the user's outputs in Documents\\Cloakwing"
echo "under Wine: installed as a user, started from the Start menu, a failed start boxed," \
    "encrypted and decrypted into Documents\\Cloakwing, uninstalled with the outputs kept"
