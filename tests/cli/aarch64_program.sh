#!/bin/sh
# Runs the aarch64 build of cloakwing-cli (CLOAKWING_AARCH64_CLI) under qemu-aarch64 in place of
# the Linux program, so that the command-line suite drives it (scripts/aarch64-test.sh).
exec qemu-aarch64 "${CLOAKWING_AARCH64_CLI:?}" "$@"
