#!/usr/bin/env bash
# Runs a test run ("$@") so that whatever it leaves behind shows, and fails it then: every
# process it started that is still running a moment after it ends, and every file or folder left
# in the temporary directory. The run gets a temporary directory of its own (TMPDIR), so runs
# side by side on one machine never see each other's files, and a mark in the environment that
# its processes inherit (NARROWFONT_TEST_RUN), so its stragglers are told from anyone else's.
# Stragglers are ended after they are listed, and the temporary directory removed.
# Usage: scripts/leave-nothing.sh COMMAND [ARGUMENT...]
set -uo pipefail

mark=$$-$RANDOM$RANDOM
private=$(mktemp -d "${TMPDIR:-/tmp}/narrowfont-run.XXXXXX") || exit 1
# Other users may pass through it to what a test made for them, as through /tmp (the tests that
# write as another user, run as root), but not list it.
chmod 0711 "$private"

# The processes of this user that carry the run's mark, as "PID COMMAND LINE".
marked() {
  local environ pid
  while IFS= read -r environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ $pid != "$$" && $pid != "$BASHPID" ]] || continue
    echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
  done < <(grep -lzx "NARROWFONT_TEST_RUN=$mark" /proc/[0-9]*/environ 2>/dev/null)
}

status=0
NARROWFONT_TEST_RUN=$mark TMPDIR=$private "$@" || status=$?

# A server killed at the end of a test may take a moment to go.
for _ in $(seq 50); do
  stragglers=$(marked)
  [[ -z $stragglers ]] && break
  sleep 0.1
done
left=$(cd "$private" && find . -mindepth 1 -maxdepth 1 -printf '  %P\n' | sort)
if [[ -n $stragglers || -n $left ]]; then
  echo "leave-nothing: the test run left behind:" >&2
  [[ -z $stragglers ]] || while IFS= read -r line; do echo "  process $line"; done <<<"$stragglers" >&2
  [[ -z $left ]] || echo "  in its temporary directory:"$'\n'"$left" >&2
  if [[ -n $stragglers ]]; then
    mapfile -t straggler_pids < <(awk '{print $1}' <<<"$stragglers")
    kill "${straggler_pids[@]}" 2>/dev/null
  fi
  [[ $status -ne 0 ]] || status=1
fi
rm -rf --one-file-system "$private"
exit "$status"
