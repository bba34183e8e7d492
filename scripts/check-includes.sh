#!/usr/bin/env bash
# Prints the include arrows between the program's folders and fails when one runs back up: each
# folder may include only folders of a lower floor. The window and the command line stand side
# by side over the core and never include each other.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=(
  [core/base]=0 [core/kernels]=1 [core/unicode]=1 [core/base64url]=2 [core/files]=2
  [core/fernet]=3 [core/keys]=3 [core]=4 [core/batch]=5
  [ui]=6 [ui/dialogs]=7 [ui/jobs]=8 [ui/pages]=9 [ui/window]=10
  [cli/console]=6 [cli/commands]=7 [cli]=8
)

arrows=$(find core ui cli -name '*.cpp' -o -name '*.h' | sort | while read -r file; do
  from=$(dirname "$file")
  { grep -ho '^#include "\(core\|ui\|cli\)[a-z_/0-9]*\.h"' "$file" || true; } | sed 's/^#include "//; s/"$//' |
    while read -r included; do
      to=$(dirname "$included")
      if [ "$to" != "$from" ]; then echo "$from -> $to"; fi
    done
done | sort | uniq -c)
echo "$arrows"

wrong=0
while read -r _ from _ to; do
  if [ -z "${floor[$from]:-}" ] || [ -z "${floor[$to]:-}" ]; then
    echo "no floor for $from or $to: give each folder one above" >&2
    wrong=1
  elif [ "${floor[$to]}" -ge "${floor[$from]}" ] || { [ "${from%%/*}" != "${to%%/*}" ] &&
    [ "${to%%/*}" != core ]; }; then
    echo "runs back up or across: $from -> $to" >&2
    wrong=1
  fi
done <<<"$arrows"
exit $wrong
