#!/usr/bin/env bash
# Runs cloakwing-cli.exe (CLOAKWING_WINDOWS_CLI) under Wine in place of the Linux program, so
# that the command-line suite drives the Windows build. Wine shows / as the drive Z:, so the
# paths it prints are turned back into the Unix paths the cases expect.
set -uo pipefail
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"${WINE:-/usr/lib/wine/wine64}" "${CLOAKWING_WINDOWS_CLI:?}" "$@" >"$out" 2>"$err"
status=$?
to_unix() { sed -e 's|Z:\\|/|g' -e 's|\\|/|g' "$1"; }
to_unix "$out"
to_unix "$err" >&2
exit "$status"
