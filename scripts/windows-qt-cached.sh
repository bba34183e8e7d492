#!/usr/bin/env bash
# Whether the cache already holds the Qt for Windows that scripts/windows-qt.sh would build,
# without building it: prints its folder, or fails. The key is worked out by windows-qt.sh's
# own statement, read from it, so the two cannot drift apart.
# Usage: scripts/windows-qt-cached.sh
set -euo pipefail
cd "$(dirname "$0")/.."
statement=$(sed -n '/^key=\$(/,/)$/p' scripts/windows-qt.sh)
if [ -z "$statement" ]; then
  echo "scripts/windows-qt.sh has no key= statement to read" >&2
  exit 2
fi
# Without Qt's or the compiler's package there is no key, and nothing is cached.
eval "$statement" 2>/dev/null || exit 1
folder=${CLOAKWING_CACHE:-/var/cache/cloakwing}/windows-qt-$key
[ -f "$folder/.complete" ] || exit 1
echo "$folder"
