#!/usr/bin/env bash
# The window on every display it meets, each beside the reference that display is read against:
# on X servers of depth 24 and 16, `xclock -update 1` at the window's size; on weston (its X11
# backend in an Xvfb, the kiosk shell, pixman), bench/bare_wayland, a bare wl_shm client that
# draws one 640x350 frame a second. Idle CPU of program + display server (for weston, weston and
# the Xvfb it draws into), the program's threads, its peak memory, and the new second: from the
# wall clock's boundary to the new digits readable from the X server (XShmGetImage, by
# window_probe), and on weston to the buffer's commit (the program's own WAYLAND_DEBUG record of
# its requests, stamped on the wall clock). All of it on all cores and on two (taskset -c 0,1
# for the servers and the program).
#
# Usage: bench/displays.sh BUILD_DIR   (bench/run.sh runs it; alone after `cmake --build
# --preset bench`). BENCH_IDLE_SECONDS (default 20) and BENCH_LAG_SECONDS (default 40) set how
# long each watch lasts.
set -euo pipefail

build=${1:?usage: bench/displays.sh BUILD_DIR}
bench=$build/bench
program=$(realpath "$build/narrowfont")
idle_seconds=${BENCH_IDLE_SECONDS:-20}
lag_seconds=${BENCH_LAG_SECONDS:-40}
settle_seconds=3
work=$(mktemp -d)
xvfb_pid=
weston_pid=
client_pid=

stop() {
  local pid
  for pid in "$@"; do
    [[ -n $pid ]] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
cleanup() {
  stop "$client_pid" "$weston_pid" "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=scripts/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
field() { awk -v key="$1" '{ for (i = 1; i < NF; i++) if ($i == key) print $(i + 1) }'; }
# The CPU time, in ns, all threads of the processes given have used, as the scheduler counts it.
cpu_ns() {
  local pid total=0 task value
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*/schedstat; do
      read -r value _ <"$task" 2>/dev/null || continue
      total=$((total + value))
    done
  done
  echo "$total"
}
threads() { find /proc/"$1"/task -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
now_ns() { date +%s%N; }

pin=() probe_pin=()
place() {
  pin=() probe_pin=()
  if [[ $1 == two ]]; then
    pin=(taskset -c "0,1")
    (($(nproc) > 2)) && probe_pin=(taskset -c "2-$(($(nproc) - 1))")
  fi
}

# ---- X servers of depth 24 and 16 ------------------------------------------------------------

clock_cells=(489 48 528 55)
program_frame=(509 34 00AAAA)
x_display() {
  local depth=$1
  for placement in all two; do
    place "$placement"
    if ! XVFB_SCREEN=1280x1024x$depth start_private_xvfb "$build/tools/x_server/private_x_server" \
      70 79 "$work" "${pin[@]}"; then
      echo "narrowfont: no X server of depth $depth" >&2
      continue
    fi
    export DISPLAY=$xvfb_display
    echo "narrowfont: depth $depth on $placement cores ($DISPLAY)..." >&2
    local out=$work/x$depth.$placement
    "${probe_pin[@]}" "$bench/window_probe" idle "$idle_seconds" "$xvfb_server_pid" -- \
      "${pin[@]}" "$program" --scale 2 >>"$out.idle" 2>>"$work/probe.log" || true
    if command -v xclock >/dev/null; then
      "${probe_pin[@]}" "$bench/window_probe" idle "$idle_seconds" "$xvfb_server_pid" -- \
        "${pin[@]}" xclock -update 1 -geometry 1280x960 >>"$out.reference" 2>>"$work/probe.log" ||
        true
    fi
    SERVER_PID=$xvfb_server_pid "${probe_pin[@]}" "$bench/window_probe" clock "$lag_seconds" \
      "${clock_cells[@]}" -- \
      "${pin[@]}" "$program" --scale 2 >>"$out.lag" 2>>"$work/probe.log" || true
    if [[ $placement == all ]]; then
      "$bench/window_probe" startup "${program_frame[@]}" -- /usr/bin/time -v -o "$work/rss" \
        "$program" --scale 2 >/dev/null 2>>"$work/probe.log" || true
      awk '/Maximum resident set size/ { print $NF }' "$work/rss" >"$out.rss" 2>/dev/null || true
    fi
    stop "$xvfb_pid"
    xvfb_pid=
  done
}

# ---- weston -----------------------------------------------------------------------------------

runtime=$work/runtime
socket=narrowfont-bench-$$
start_weston() {
  XVFB_SCREEN=1280x1024x24 start_private_xvfb "$build/tools/x_server/private_x_server" 70 79 \
    "$work" "${pin[@]}" || return 1
  mkdir -p "$runtime" && chmod 700 "$runtime"
  DISPLAY=$xvfb_display XDG_RUNTIME_DIR=$runtime "${pin[@]}" weston --backend=x11-backend.so \
    --shell=kiosk-shell.so --socket="$socket" --idle-time=0 --use-pixman --width=1280 \
    --height=960 >"$work/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do
    [[ -S $runtime/$socket ]] && break
    sleep 0.1
  done
  [[ -S $runtime/$socket ]] || return 1
  sleep 1  # its own first frames
}
# Starts a client on weston, in the background, with the environment a Wayland desktop gives.
start_client() {
  env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" \
    "${pin[@]}" "$@" &
  client_pid=$!
}
# Idle CPU of the client and weston with its Xvfb, as a share of one core; and the client's
# threads at the end.
weston_idle() {
  start_client "$@" >/dev/null 2>>"$work/client.log"
  sleep "$settle_seconds"
  local from to started ended
  from=$(cpu_ns "$client_pid" "$weston_pid" "$xvfb_server_pid")
  started=$(now_ns)
  sleep "$idle_seconds"
  to=$(cpu_ns "$client_pid" "$weston_pid" "$xvfb_server_pid")
  ended=$(now_ns)
  echo "total_share $(awk -v a="$from" -v b="$to" -v s="$started" -v e="$ended" \
    'BEGIN { printf "%.6f", (b - a) / (e - s) }') threads $(threads "$client_pid")"
  stop "$client_pid"
  client_pid=
}
# The new second on weston: the commit of each second's buffer, from the program's own record of
# its requests (libwayland stamps each line with the wall clock's microseconds, modulo 2^32).
weston_lag() {
  WAYLAND_DEBUG=1 start_client "$program" >/dev/null 2>"$work/debug.log"
  sleep "$lag_seconds"
  local ended_us
  ended_us=$(($(now_ns) / 1000))
  stop "$client_pid"
  client_pid=
  awk -v end="$ended_us" -v skip="$settle_seconds" '
    /-> wl_surface@[0-9]+\.commit\(\)/ {
      stamp = substr($0, index($0, "[") + 1); stamp = substr(stamp, 1, index(stamp, "]") - 1)
      split(stamp, part, "."); t = part[1] * 1000 + part[2]
      wrap = 4294967296; back = (end % wrap) - t; if (back < 0) back += wrap
      full = end - back
      second = int(full / 1e6); phase = full - second * 1e6
      if (first == "") first = second
      if (second - first >= skip && phase < 5e5 && !(second in seen)) { seen[second] = 1; lag[++n] = phase / 1e3 }
    }
    END {
      if (n == 0) exit 1
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (lag[j] < lag[i]) { x = lag[i]; lag[i] = lag[j]; lag[j] = x }
      printf "lag_median_ms %.3f lag_max_ms %.3f seconds_seen %d\n", lag[int((n + 1) / 2)], lag[n], n
    }' "$work/debug.log"
}
weston_display() {
  command -v weston >/dev/null || return 0
  for placement in all two; do
    place "$placement"
    if ! start_weston; then
      echo "narrowfont: weston did not start" >&2
      stop "$weston_pid" "$xvfb_pid"
      weston_pid="" xvfb_pid=""
      continue
    fi
    echo "narrowfont: weston on $placement cores..." >&2
    local out=$work/weston.$placement
    weston_idle "$program" >>"$out.idle" || true
    weston_idle "$bench/bare_wayland" >>"$out.reference" || true
    weston_lag >>"$out.lag" || true
    if [[ $placement == all ]]; then
      start_client /usr/bin/time -v -o "$work/rss" "$program" >/dev/null 2>>"$work/client.log"
      sleep "$settle_seconds"
      # The program, not /usr/bin/time, which would end without its report.
      local children
      read -r -a children < <(cat /proc/"$client_pid"/task/*/children 2>/dev/null) || true
      if ((${#children[@]})); then kill "${children[@]}" 2>/dev/null || true; fi
      wait "$client_pid" 2>/dev/null || true
      client_pid=
      awk '/Maximum resident set size/ { print $NF }' "$work/rss" >"$out.rss" 2>/dev/null || true
    fi
    stop "$weston_pid" "$xvfb_pid"
    weston_pid="" xvfb_pid=""
  done
}

x_display 24
x_display 16
weston_display

# ---- the table --------------------------------------------------------------------------------

percent() { awk -v v="$1" 'BEGIN { if (v == "") print "-"; else printf "%.3f %%", v * 100 }'; }
ms() { awk -v v="$1" 'BEGIN { if (v == "") print "-"; else printf "%.2f ms", v }'; }
verdict() { awk -v a="$1" -v l="$2" 'BEGIN { print (a != "" && l != "" && a <= l) ? "ok" : "MISSED" }'; }
value() { [[ -s $work/$1 ]] || return 0; field "$2" <"$work/$1" | median; }

rows=$work/rows
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$rows"; }
reference_rss=$(cat "$work/x24.all.rss" 2>/dev/null || true)
for display in x24 x16 weston; do
  label="X11 depth 24"
  [[ $display == x16 ]] && label="X11 depth 16"
  [[ $display == weston ]] && label="weston (Wayland)"
  reference=xclock
  [[ $display == weston ]] && reference=bare_wayland
  for placement in all two; do
    a=$(value "$display.$placement.idle" total_share)
    b=$(value "$display.$placement.reference" total_share)
    t=$(value "$display.$placement.idle" threads)
    m=$(value "$display.$placement.lag" lag_median_ms)
    x=$(value "$display.$placement.lag" lag_max_ms)
    # How long the program and the X server, each counted, were runnable but waiting for a core
    # during the largest: near the delay or more, the machine's other work held the second up.
    w=$(value "$display.$placement.lag" waited_at_max_ms)
    limit=$(awk -v b="$b" 'BEGIN { if (b != "") print 3 * b }')
    cores=$placement
    [[ $placement == two ]] && cores=2
    row "$label, $cores cores" "$(percent "$a")" "$reference $(percent "$b")" \
      "$(awk -v a="$a" -v b="$b" 'BEGIN { if (a != "" && b > 0) printf "%.2fx", a / b; else print "-" }')" \
      "$(verdict "$a" "$limit")" "${t:--}$( [[ ${t:-} == 1 ]] && echo " ok" || echo " MISSED")" \
      "$(ms "$m") ($(verdict "$m" 0.3)), largest $(ms "$x") ($(verdict "$x" 2))${w:+ (program and server runnable but waiting for a core meanwhile: $(ms "$w") together)}" \
      "$(if [[ $placement == all && -s $work/$display.all.rss ]]; then
        r=$(cat "$work/$display.all.rss")
        echo "$((r / 1024)) MiB ($(verdict "$r" "$(awk -v v="${reference_rss:-}" 'BEGIN { if (v != "") print 1.2 * v }')"))"
      else echo "-"; fi)"
  done
done

echo
echo "Every display at the floor: program + display server beside xclock -update 1 (X11, 1280x960)" \
  "and a bare wl_shm client (weston, kiosk shell, pixman); ${idle_seconds} s of CPU, ${lag_seconds} s" \
  "of new seconds; $(nproc) cores and 2 (taskset -c 0,1)"
{
  printf 'display\tCPU\treference\tratio\t<= 3x\tthreads (1)\tnew second (median <= 0.3 ms, largest <= 2 ms)\tpeak memory (<= 1.2x depth 24)\n'
  cat "$rows"
} | awk -F'\t' '
  { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) }
    if (NF > count) count = NF }
  END {
    for (r = 1; r <= NR; r++) {
      line = ""
      for (i = 1; i <= count; i++) line = line sprintf(i < count ? "%-" width[i] "s  " : "%s", cell[r, i])
      sub(/ +$/, "", line)
      print line
    }
  }'
