#!/usr/bin/env bash
# Every test again and again on a small, busy machine, to find the ones that pass only on a quiet
# one: the main suite and the sanitized suite, each test up to N times until it fails (ctest's
# --repeat until-fail:N), held to a few cores (taskset), first alone and then with a CPU hog on
# each of those cores beside it (stress-ng), so that the tests get half of what they had.
# The hogs stay on the tests' cores: the rest of the machine is left to whoever else uses it.
# It builds nothing: it runs the trees a make test built. Each pass says what it ran and how long
# it took; the run fails if any pass did.
# Usage: scripts/repeat-tests.sh [-n N] [-c CORES] [-p PRESET]... [CTEST OPTION...]
#   N: 5; CORES: a taskset list, 0,1; PRESET: test and sanitized, or those given;
#   e.g. scripts/repeat-tests.sh -n 10 -p test -R 'web_|UnderWindowManager|terminal'
set -euo pipefail
cd "$(dirname "$0")/.."

times=5
cores=0,1
presets=()
# Its own options first; whatever follows goes to ctest.
while [[ $# -ge 2 ]]; do
  case $1 in
    -n) times=$2 ;;
    -c) cores=$2 ;;
    -p) presets+=("$2") ;;
    *) break ;;
  esac
  shift 2
done
[[ ${#presets[@]} -gt 0 ]] || presets=(test sanitized)

for preset in "${presets[@]}"; do
  tree=build-$preset
  if [[ ! -f $tree/CTestTestfile.cmake ]]; then
    echo "repeat-tests: $tree is not built: make test builds it" >&2
    exit 2
  fi
done
scripts/install-deps.sh load

count=$(taskset -c "$cores" nproc)
hog=
stop_hog() {
  if [[ -n $hog ]]; then
    kill "$hog" 2>/dev/null || true
    wait "$hog" 2>/dev/null || true
    hog=
  fi
}
trap stop_hog EXIT

status=0
for load in none cpu; do
  if [[ $load == cpu ]]; then
    taskset -c "$cores" stress-ng --cpu "$count" --quiet &
    hog=$!
  fi
  for preset in "${presets[@]}"; do
    what="$preset suite, each test up to $times times, on cores $cores ($count), load: $load"
    echo "repeat-tests: $what"
    start=$(date +%s)
    if taskset -c "$cores" scripts/leave-nothing.sh \
        ctest --preset "$preset" -j "$count" --repeat "until-fail:$times" "$@"; then
      result=passed
    else
      result=FAILED
      status=1
    fi
    echo "repeat-tests: $what: $result in $(( $(date +%s) - start )) s"
  done
  stop_hog
done
exit "$status"
