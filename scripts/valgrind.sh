#!/usr/bin/env bash
# Runs every suite of the headless build under Valgrind's memcheck: no invalid access, no use of
# uninitialised memory and no leak may be reported. Builds in build-rel (optimised, with debug
# information, so that the reports name lines) and runs the suites side by side.
# Usage: scripts/valgrind.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-rel
scripts/install-deps.sh build test
mkdir -p "$build"
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNARROWFONT_WINDOW=OFF &&
       cmake --build "$build" -j "$(nproc)"; } >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  echo "valgrind: the build failed" >&2
  exit 1
fi

mapfile -t suites < <(find "$build/tests" -type f -executable -name '*_tests' | sort)
if [[ ${#suites[@]} -eq 0 ]]; then
  echo "valgrind: no test suites in $build/tests" >&2
  exit 1
fi

logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"
declare -A pids
for suite in "${suites[@]}"; do
  name=$(basename "$suite")
  # Every kind of leak counts, "possible" ones included: the program owns all it allocates.
  valgrind --quiet --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    --track-origins=yes --log-file="$logs/$name.valgrind" \
    "$suite" --gtest_brief=1 >"$logs/$name.out" 2>&1 &
  pids[$name]=$!
done

failed=0
for suite in "${suites[@]}"; do
  name=$(basename "$suite")
  status=0
  wait "${pids[$name]}" || status=$?
  tests=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran.*/\1/p' "$logs/$name.out")
  if [[ $status -eq 0 && ! -s $logs/$name.valgrind ]]; then
    echo "valgrind: $name clean (${tests:-?} tests)"
  else
    failed=1
    if [[ $status -eq 99 || -s $logs/$name.valgrind ]]; then
      echo "valgrind: $name has memcheck reports (all of them in $logs/$name.valgrind):" >&2
      head -60 "$logs/$name.valgrind" >&2
    else
      echo "valgrind: $name failed its tests under valgrind (status $status):" >&2
      tail -20 "$logs/$name.out" >&2
    fi
  fi
done
exit "$failed"
