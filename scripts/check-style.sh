#!/usr/bin/env bash
# The style every change keeps: the C and C++ files as .clang-format formats them, and the shell
# scripts as shellcheck finds nothing in them (every level, the files they source followed).
# Names each file that is not, and fails; quiet otherwise.
# Usage: scripts/check-style.sh   (from anywhere; it checks the files git tracks)
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
mapfile -t sources < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
for file in "${sources[@]}"; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "check-style: $file is not as .clang-format formats it (clang-format -i $file)" >&2
    status=1
  fi
done

# The shell scripts: by their name, or by the shell their first line names.
scripts=()
while IFS= read -r file; do
  if [[ $file == *.sh ]] || head -n1 "$file" 2>/dev/null | grep -qE '^#!.*\b(ba)?sh\b'; then
    scripts+=("$file")
  fi
done < <(git ls-files)
if ! shellcheck -x "${scripts[@]}" >&2; then
  echo "check-style: shellcheck finds the above in the shell scripts" >&2
  status=1
fi
exit "$status"
