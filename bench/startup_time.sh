#!/usr/bin/env bash
# Time from process start to the window's first painted frame, under a private X server.
# Runs the start-up probe RUNS times (default 10) from a scratch folder and prints each
# phase's median. Usage: bench/startup_time.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(realpath "${1:?usage: startup_time.sh BUILD_DIR [RUNS]}")
runs=${2:-10}
probe="$build/cloakwing-startup-probe"
[ -x "$probe" ] || { echo "no $probe: build the target cloakwing-startup-probe" >&2; exit 2; }

source "$(dirname "$0")/../tests/support/x_session.sh"
start_xvfb
runtime="$scratch/runtime"  # keeps Qt from warning about a missing one
mkdir -m 700 "$runtime"

cp "$build/Cloake.png" "$scratch/"
# One start first, so every measured run finds the caches (fontconfig, disk) as a user's
# second start would.
measure() { (cd "$scratch" && DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" "$probe" "$(date +%s%N)"); }
measure >/dev/null
for run in $(seq "$runs"); do measure >"$scratch/run$run.txt"; done

# Median of each phase over the runs.
cat "$scratch"/run*.txt | awk '
    { name = $0; sub(/ *[0-9.]+ ms$/, "", name); value = $(NF - 1)
      if (!(name in count)) order[++phases] = name
      values[name, ++count[name]] = value }
    END {
      for (p = 1; p <= phases; ++p) {
        name = order[p]; n = count[name]
        for (i = 1; i <= n; ++i) sorted[i] = values[name, i]
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) {
          t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
        median = n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
        printf "%-20s %7.1f ms\n", name, median
      }
    }'
echo "median of $runs runs"
