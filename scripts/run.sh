#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to the running program:
# installs what is missing, builds, and starts the window. The window makes its folders where
# it is started, so this keeps the caller's working directory.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
"$repository/scripts/setup.sh"
"$repository/scripts/build.sh" build
exec "$repository/build/cloakwing"
