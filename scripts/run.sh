#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to the running program:
# installs what is missing, builds, and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
exec ./build/cloakwing
