#!/usr/bin/env bash
# Installs the build into a fresh prefix and starts the installed program there.
# Usage: check_install_prefix.sh <build-dir>
set -euo pipefail
build=$(realpath "$1")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$(dirname "$0")/check_installed_program.sh" "$prefix"
