#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for SECONDS (default 60),
# all side by side. What a target learns stays in build-fuzz/corpus/NAME for the next run.
# Prints executions and time per target; a finding is kept in build-fuzz/findings/NAME/, shown
# with the command that replays it, and fails the run.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build="build-fuzz"  # the fuzz preset's tree
targets=(hex_value_fuzz screen_fuzz)  # the fuzz build preset's targets

scripts/install-deps.sh build fuzz
mkdir -p "$build"
if ! { cmake --preset fuzz && cmake --build --preset fuzz -j "$(nproc)"; } >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  echo "fuzz: the build failed" >&2
  exit 1
fi

echo "fuzz: ${#targets[@]} targets, ${seconds} s each"
declare -A pids
started="$build/started"
touch "$started"
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  # Call sequences need room: from the first second on, inputs may grow to a few hundred calls.
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len=2048 -len_control=10 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target/" "$build/corpus/$target" \
    >"$build/$target.log" 2>&1 &
  pids[$target]=$!
done

faulty=()
printf '%-16s %12s %8s %12s %8s\n' target executions seconds "per second" corpus
for target in "${targets[@]}"; do
  wait "${pids[$target]}" || faulty+=("$target")
  log="$build/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  corpus=$(find "$build/corpus/$target" -type f | wc -l)
  printf '%-16s %12s %8s %12s %8s\n' "$target" "${runs:-?}" "${took:--}" "${rate:-?}" "$corpus"
done

for target in "${faulty[@]}"; do
  log="$build/$target.log"
  echo "fuzz: $target found a fault:" >&2
  # The fault, and the frames of the stack that lie in the program's or the target's code.
  grep -E '_fuzz: |Assertion|runtime error|ERROR: AddressSanitizer|SUMMARY|^ +#[0-9]+ .*/(src|fuzz)/[^ ]*\.(cpp|h):[0-9]+' \
    "$log" | head -20 >&2 || true
  find "$build/findings/$target" -type f -newer "$started" |
    while read -r finding; do echo "  replay: $build/fuzz/$target $finding" >&2; done
  echo "  whole log: $log" >&2
done
[[ ${#faulty[@]} -eq 0 ]]
