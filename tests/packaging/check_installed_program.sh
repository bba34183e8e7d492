#!/usr/bin/env bash
# Starts an installed program as a user would from the menu, with a home folder of its own,
# and checks that it runs in its packaged mode: banner and icon from the installed resource
# folder, the two output folders under <Documents>/Cloakwing, nothing written into the prefix.
# Usage: check_installed_program.sh <prefix> [screenshot.png]
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

prefix=$(realpath "$1")
screenshot=${2:-}
program="$prefix/bin/cloakwing"
[ -x "$program" ] || fail "$program is not installed"
[ -x "$prefix/bin/cloakwing-cli" ] || fail "$prefix/bin/cloakwing-cli is not installed"
[ -f "$prefix/share/cloakwing/Cloake.png" ] || fail "the logo is not in $prefix/share/cloakwing"
desktop-file-validate "$prefix/share/applications/cloakwing.desktop" || fail "desktop entry is not valid"
[ -f "$prefix/share/icons/hicolor/256x256/apps/cloakwing.png" ] || fail "no hicolor icon"

mkdir -p "$scratch/home" "$scratch/elsewhere"
touch "$scratch/start-mark"

start_xvfb
# Started from a folder that is not the user's documents: the working folder moves there.
start_program "$scratch/elsewhere" "$program" -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME="$scratch/home"
expect_main_window
expect_banner
documents="$scratch/home/Documents/Cloakwing"
[ -d "$documents/EncryptedFiles" ] && [ -d "$documents/DecryptedFiles" ] || fail "no output folders in $documents"
[ -z "$(ls -A "$scratch/elsewhere")" ] || fail "the program wrote into the folder it was started from"
written=$(find "$prefix" -newer "$scratch/start-mark" 2>/dev/null || true)
[ -z "$written" ] || fail "the program wrote into its prefix: $written"
[ -n "$screenshot" ] && take_screenshot "$screenshot"
echo "installed program in $prefix: window shown, banner loaded, folders in $documents"
