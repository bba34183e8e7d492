#!/usr/bin/env bash
# Builds the fuzzers with clang into build-fuzz/ (or $CLOAKWING_FUZZ_BUILD), replays the inputs
# kept in tests/fuzz/regressions/, then runs each fuzzer for SECONDS (default 60) from its seed
# corpus: the seeds the build makes and the inputs of earlier long runs in tests/fuzz/corpus/.
# A crash, a leak, a sanitizer report or a broken property fails the run; the input that did
# it is kept in <build>/artifacts/.
#
# Usage: tests/fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
dir=${CLOAKWING_FUZZ_BUILD:-build-fuzz}
fuzzers=(token-decoder token-differential file-decrypt base64url)

cmake -S tests/fuzz -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$dir"
mkdir -p "$dir/artifacts"

corpus_root=$(mktemp -d)
trap 'rm -rf "$corpus_root"' EXIT
shopt -s nullglob
declare -A pids

# fuzz_one NAME: replays NAME's saved inputs, then fuzzes it; prints what it found and fails
# with the fuzzer.
fuzz_one() {
  local fuzzer=$1
  local binary="$dir/cloakwing-fuzz-$fuzzer" log="$dir/$fuzzer.log"
  local regressions=(tests/fuzz/regressions/"$fuzzer"/*)
  if [ ${#regressions[@]} -gt 0 ]; then
    echo "== $fuzzer: replaying ${#regressions[@]} saved input(s)"
    "$binary" "${regressions[@]}" >"$log" 2>&1 || { cat "$log"; return 1; }
  fi
  echo "== $fuzzer: fuzzing for ${seconds}s (log: $log)"
  mkdir "$corpus_root/$fuzzer"
  # New inputs go to a throw-away corpus; the seeds stay as the build made them.
  local checked_in=(tests/fuzz/corpus/"$fuzzer")
  [ -d "${checked_in[0]}" ] || checked_in=()
  if ! "$binary" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$fuzzer-" "$corpus_root/$fuzzer" "$dir/seeds/$fuzzer" \
    "${checked_in[@]}" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "== $fuzzer FAILED; the input is in $dir/artifacts/"
    return 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|new_units_added)' "$log"
}

# One fuzzer per core, each for its full time; each one's report is printed whole when it ends.
status=0 cores=$(nproc)
for ((first = 0; first < ${#fuzzers[@]}; first += cores)); do
  batch=("${fuzzers[@]:first:cores}")
  for fuzzer in "${batch[@]}"; do
    fuzz_one "$fuzzer" >"$corpus_root/$fuzzer.report" 2>&1 &
    pids[$fuzzer]=$!
  done
  for fuzzer in "${batch[@]}"; do
    wait "${pids[$fuzzer]}" || status=1
    cat "$corpus_root/$fuzzer.report"
  done
done
exit "$status"
