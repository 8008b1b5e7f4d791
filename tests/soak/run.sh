#!/usr/bin/env bash
# The soak: the real program in an X server of its own for a long run. Its resident memory must
# stay flat once the first minute is over, every PrintScreen picture (one each 30 s) must show
# the system's time to the second, and a key must still end it with status 0.
# Usage: tests/soak/run.sh PROGRAM [SECONDS]    (SECONDS defaults to 600)
# The picture reader and the X server starter are taken from PROGRAM's build directory, or from
# $SOAK_CLOCK_READER and $SOAK_X_SERVER.
set -euo pipefail

program=$(realpath "${1:?usage: tests/soak/run.sh PROGRAM [SECONDS]}")
seconds=${2:-600}
reader=${SOAK_CLOCK_READER:-$(dirname "$program")/tests/soak/soak_clock_reader}
x_server=${SOAK_X_SERVER:-$(dirname "$program")/tools/x_server/private_x_server}
sample_every=5
picture_every=30
settle=60                  # memory may still grow while libraries warm up
tolerance_kib=1024         # above the first-minute figure, at any later sample
trend_tolerance_kib=256    # growth over the rest of the run, by the least-squares line
first_display=100
last_display=109

say() { echo "soak: $*"; }
fail() { say "FAIL: $*"; exit 1; }

[[ -x $program ]] || fail "no program at $program"
[[ -x $reader ]] || fail "no picture reader at $reader (build the tests, or set SOAK_CLOCK_READER)"
[[ $seconds =~ ^[0-9]+$ && $seconds -ge 10 ]] || fail "SECONDS must be a whole number, at least 10"
((seconds > 2 * settle)) || settle=$((seconds / 2))

scratch=$(mktemp -d "${TMPDIR:-/tmp}/narrowfont-soak-XXXXXX")
xvfb_pid=""
program_pid=""
stop() {
  for pid in $program_pid $xvfb_pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

now() { date +%s.%N; }
# Seconds since local midnight of an epoch time, whole seconds.
second_of_day() { date -d "@${1%.*}" +%H:%M:%S | awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }'; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status" 2>/dev/null; }

# shellcheck source=scripts/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
start_private_xvfb "$x_server" "$first_display" "$last_display" "$scratch" ||
  fail "no Xvfb could start on any display from :$first_display to :$last_display: $(cat "$scratch/xvfb.log")"
export DISPLAY=$xvfb_display

mkdir "$scratch/run"
(cd "$scratch/run" && exec env SDL_VIDEODRIVER=x11 "$program") \
  >"$scratch/program.out" 2>"$scratch/program.err" &
program_pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^narrowfont$' | head -n 1) ||
  fail "no window appeared; the program said: $(cat "$scratch/program.err")"
say "program $program_pid on $DISPLAY, window $window, for $seconds s"

started=$(now)
elapsed() { awk -v a="$started" -v b="$(now)" 'BEGIN { printf "%d", b - a }'; }
pictures=0
late_pictures=0
: >"$scratch/rss"

# One PrintScreen picture, its clock compared with the system's time around the key press.
check_picture() {
  local number name before after clock shown system span difference
  number=$((pictures + 1))
  name=$(printf 'narrowfont_%04d.png' "$number")
  before=$(now)
  timeout 10 xdotool windowfocus --sync "$window" key Print || fail "xdotool could not press PrintScreen"
  after=$(now)
  clock=""
  for _ in $(seq 50); do
    if [[ -f $scratch/run/$name ]] && clock=$("$reader" "$scratch/run/$name" 2>/dev/null); then
      break
    fi
    sleep 0.1
  done
  [[ -n $clock ]] || fail "$name did not appear or shows no clock: $("$reader" "$scratch/run/$name" 2>&1)"
  pictures=$number
  shown=$(awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }' <<<"$clock")
  system=$(second_of_day "$before")
  span=$(($(second_of_day "$after") - system))
  ((span < 0)) && span=$((span + 86400))
  difference=$(((shown - system + 86400 + 43200) % 86400 - 43200))
  if ((difference < -1 || difference > span + 1)); then
    late_pictures=$((late_pictures + 1))
    say "picture $number at $(elapsed) s: the clock shows $clock, the system $(date -d "@${before%.*}" +%T): WRONG"
  else
    say "picture $number at $(elapsed) s: the clock shows $clock, the system $(date -d "@${before%.*}" +%T)"
  fi
}

next_sample=0
next_picture=$picture_every
while :; do
  t=$(elapsed)
  ((t < seconds)) || break
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself after $t s: $(cat "$scratch/program.err")"
  if ((t >= next_sample)); then
    echo "$t $(rss_kib)" >>"$scratch/rss"
    next_sample=$((next_sample + sample_every))
  fi
  if ((t >= next_picture)); then
    check_picture
    next_picture=$((next_picture + picture_every))
  fi
  sleep 0.5
done
echo "$(elapsed) $(rss_kib)" >>"$scratch/rss"

# Ends on a key, as a user ends it.
timeout 10 xdotool windowfocus --sync "$window" key space || fail "xdotool could not press a key"
status=""
for _ in $(seq 50); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    wait "$program_pid" && status=0 || status=$?
    break
  fi
  sleep 0.1
done
[[ -n $status ]] || fail "still running 5 s after the key"
program_pid=""

# Memory after the first minute: the first figure from then on, the highest, and the slope of
# the least-squares line, in KiB over the rest of the run.
read -r rss_settled rss_end rss_highest growth < <(awk -v settle="$settle" '
  $1 >= settle && $2 != "" {
    if (n == 0) first = $2
    n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2
    if ($2 > highest) highest = $2
    last = $2; t0 = (n == 1 ? $1 : t0); t1 = $1
  }
  END {
    slope = (n > 1 && n * sxx != sx * sx) ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0
    printf "%d %d %d %d\n", first, last, highest, slope * (t1 - t0)
  }' "$scratch/rss")
rss_start=$(awk 'NR == 1 { print $2 }' "$scratch/rss")

verdict=PASS
reasons=()
((rss_highest - rss_settled <= tolerance_kib)) ||
  reasons+=("memory rose $((rss_highest - rss_settled)) KiB above its figure at $settle s")
((growth <= trend_tolerance_kib)) || reasons+=("memory trends upward, $growth KiB over the run")
((pictures > 0)) || reasons+=("no picture was taken")
((late_pictures == 0)) || reasons+=("$late_pictures pictures showed a time other than the system's")
((status == 0)) || reasons+=("the key ended it with status $status")
((${#reasons[@]} == 0)) || verdict=FAIL

say "resident memory: $rss_start KiB at start, $rss_settled KiB at $settle s, $rss_end KiB at the end" \
  "(highest after $settle s: $rss_highest KiB; trend $growth KiB over the run)"
say "$pictures pictures checked, $((pictures - late_pictures)) showed the system's time"
say "ended by a key with status $status"
for reason in "${reasons[@]}"; do say "  $reason"; done
say "$verdict"
[[ $verdict == PASS ]]
