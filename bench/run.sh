#!/usr/bin/env bash
# Runs the benchmarks and the window measurements and prints one table: each figure beside a
# baseline measured in the same run (these machines are noisy, so only ratios travel), with its
# goal where it has one. What each measurement writes stays in a work folder, Google Benchmark's
# figures as its JSON; bench/report.py reads them there and prints the table.
#
# Usage: bench/run.sh BUILD_DIR [WEB_DIR]   (`make bench` builds build-bench and the web page
# first; without WEB_DIR, or without Chromium, the web page's figures are skipped)
# Environment: BENCH_ROUNDS (default 7) sets how many times each window measurement is repeated;
# the table shows medians. BENCH_IDLE_SECONDS (default 20) and BENCH_LAG_SECONDS (default 40) set
# how long the idle window is watched against its references; BENCH_TERMINAL_SECONDS (default 20)
# how long each terminal watch lasts.
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_DIR [WEB_DIR]}
web_dir=${2:-}
bench=$build/bench
rounds=${BENCH_ROUNDS:-7}
work=$(mktemp -d)
xvfb_pid=

cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# ---- helpers ---------------------------------------------------------------------------------

report=$(dirname "${BASH_SOURCE[0]}")/report.py
# /usr/bin/time -v's words on a run, kept in FILE for the report's peak memory.
keep_rss() {
  cat "$work/rss" >>"$1" 2>/dev/null || true
  rm -f "$work/rss"
}
# Google Benchmark's figures of five runs, in random order, as JSON in $work/NAME.json.
suite_json() {
  local name=$1
  shift
  "$@" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$work/$name.json" \
    --benchmark_out_format=json >/dev/null 2>&1 || true
}
terminal_seconds=${BENCH_TERMINAL_SECONDS:-20}
idle_seconds=${BENCH_IDLE_SECONDS:-20}
lag_seconds=${BENCH_LAG_SECONDS:-40}

# ---- the headless suite ----------------------------------------------------------------------

echo "narrowfont: running the headless benchmarks..." >&2
suite_json core "$bench/narrowfont_bench"

# ---- the terminal: bytes sent -----------------------------------------------------------------

if [[ -x $bench/terminal_bench ]]; then
  echo "narrowfont: measuring what the terminal is sent..." >&2
  "$bench/terminal_bench" --benchmark_out="$work/terminal.json" --benchmark_out_format=json \
    >/dev/null 2>&1 || true
fi

# ---- the terminal: the processor while the clock runs ----------------------------------------
# The program in a pty of 120x40 and in one of 300x90 cells at the same time, answering as a
# terminal with block characters, sixel or kitty graphics, beside a shell loop that prints the
# time once a second, each counted with its children over the same seconds once the first
# pictures are out, five watches a picture (bench/terminal_idle.py writes a line for each
# picture and size). The idle cost must not grow with the picture's size.

terminal_program=$(realpath "$build/narrowfont" 2>/dev/null || true)
if [[ -x $terminal_program ]]; then
  echo "narrowfont: the terminal's processor time over ${terminal_seconds} s, beside a date loop..." >&2
  python3 "$(dirname "${BASH_SOURCE[0]}")/terminal_idle.py" "$terminal_program" \
    "$terminal_seconds" >"$work/terminal.idle" 2>>"$work/terminal.idle.log" || true
fi

# ---- the window, under a private X server ----------------------------------------------------

program=$build/narrowfont
window_tools=("$program" "$bench/window_probe" "$bench/bare_window" "$bench/clock_presents"
  "$bench/narrowfont_window_bench")
have_window=1
for tool in "${window_tools[@]}"; do [[ -x $tool ]] || have_window=0; done

# shellcheck source=scripts/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"
start_xvfb() {
  start_private_xvfb "$build/tools/x_server/private_x_server" 70 79 "$work" || return 1
  export DISPLAY=$xvfb_display
}

# One probe measurement, tried twice: a window that loses a race with the X server is no figure.
probe() {
  local out
  for _ in 1 2; do
    if out=$("$bench/window_probe" "$@" 2>>"$work/probe.log"); then
      echo "$out"
      return 0
    fi
  done
  echo "narrowfont: a window measurement failed: $*" >&2
  return 1
}

# The X server for PLACEMENT: "all" cores, or "two", where the X server and the programs share
# cores 0 and 1 (pin, a prefix for each program's command) and the probe that watches them keeps
# off those cores where the machine has more (probe_pin). Sets DISPLAY; 1 when no server started.
start_placement() {
  pin=() probe_pin=()
  if [[ $1 == two ]]; then
    pin=(taskset -c "0,1")
    (($(nproc) > 2)) && probe_pin=(taskset -c "2-$(($(nproc) - 1))")
  fi
  if ! start_private_xvfb "$build/tools/x_server/private_x_server" 70 79 "$work" "${pin[@]}"; then
    echo "narrowfont: no X server for the measurements on $1 cores" >&2
    return 1
  fi
  export DISPLAY=$xvfb_display
}
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

# Where each program's finished first frame shows: the cyan disc of the demonstration, the blue
# of the bare program's frame.
program_frame=(509 34 00AAAA)
bare_frame=(320 175 0000AA)
clock_cells=(489 48 528 55)

if [[ $have_window -eq 1 ]] && start_xvfb; then
  echo "narrowfont: measuring the window on $DISPLAY ($rounds rounds)..." >&2
  suite_json window "$bench/narrowfont_window_bench"

  "$bench/clock_presents" 6 >"$work/presents" 2>>"$work/probe.log"

  for i in $(seq "$rounds"); do
    if ((i % 2)); then order=(bare program); else order=(program bare); fi
    for who in "${order[@]}"; do
      if [[ $who == program ]]; then
        probe startup "${program_frame[@]}" -- "$program" >>"$work/start.program" || true
      else
        probe startup "${bare_frame[@]}" -- "$bench/bare_window" >>"$work/start.bare" || true
      fi
    done
  done
  for i in $(seq 3); do
    probe startup "${program_frame[@]}" -- /usr/bin/time -v -o "$work/rss" "$program" >/dev/null || true
    keep_rss "$work/rss.program"
    probe startup "${bare_frame[@]}" -- /usr/bin/time -v -o "$work/rss" "$bench/bare_window" \
      >/dev/null || true
    keep_rss "$work/rss.bare"
    probe startup "${bare_frame[@]}" -- /usr/bin/time -v -o "$work/rss" "$bench/bare_window" \
      --clear >/dev/null || true
    keep_rss "$work/rss.clear"
  done
  clock_rounds=$(((rounds + 1) / 2))
  for _ in $(seq "$clock_rounds"); do
    probe clock 8 "${clock_cells[@]}" -- "$program" >>"$work/lag.program" || true
    probe clock 8 "${clock_cells[@]}" -- "$bench/bare_window" --clock >>"$work/lag.bare" || true
  done

  # ---- waiting for a key: idle against --busy, on all cores and on two ----------------------
  # The same program, once giving the CPU back while no key is waiting and once spinning as the
  # loop is written (--busy, how every build before the idle wait ran). On two cores the X server
  # and the program share cores 0 and 1 (taskset), as on a small laptop; the probe that watches
  # them keeps off those cores where the machine has more.
  stop_xvfb
  for placement in all two; do
    start_placement "$placement" || continue
    echo "narrowfont: idle and --busy on $placement cores ($DISPLAY)..." >&2
    for mode in idle busy; do
      flags=()
      [[ $mode == busy ]] && flags=(--busy)
      out=$work/wait.$placement.$mode
      for _ in $(seq "$clock_rounds"); do
        "${probe_pin[@]}" "$bench/window_probe" clock 8 "${clock_cells[@]}" -- "${pin[@]}" \
          "$program" "${flags[@]}" >>"$out.clock" 2>>"$work/probe.log" || true
      done
      for _ in $(seq "$rounds"); do
        "${probe_pin[@]}" "$bench/window_probe" startup "${program_frame[@]}" -- "${pin[@]}" \
          "$program" "${flags[@]}" >>"$out.start" 2>>"$work/probe.log" || true
      done
    done
    stop_xvfb
  done

  # Shown beside the web page's CPU (its goal is the bare page's): the idle window's share of one
  # core, on all cores.
  window_cpu=$(python3 "$report" median cpu_share "$work/wait.all.idle.clock")

  # ---- idle like a classic X clock --------------------------------------------------------
  # The program and the X server together while the clock runs, read from the scheduler and
  # with nothing read back from the window meanwhile, beside `xclock -update 1` (in a window of
  # the program's size) and a bare SDL2 program that sleeps in SDL's event queue until each
  # second and presents a whole frame then. The new second's lag over a longer watch, beside the
  # same bare program. On two cores the X server and the program share cores 0 and 1.
  idle_command() {
    case $1 in
      program) echo "$program" ;;
      xclock) echo "xclock -update 1 -geometry 1280x960" ;;
      bare) echo "$bench/bare_window --wait-clock" ;;
    esac
  }
  have_xclock=0
  command -v xclock >/dev/null && have_xclock=1
  for placement in all two; do
    start_placement "$placement" || continue
    echo "narrowfont: idle beside xclock and a bare SDL2 clock on $placement cores..." >&2
    for who in program xclock bare; do
      [[ $who == xclock && $have_xclock -eq 0 ]] && continue
      read -r -a command <<<"$(idle_command "$who")"
      "${probe_pin[@]}" "$bench/window_probe" idle "$idle_seconds" "$xvfb_server_pid" -- \
        "${pin[@]}" "${command[@]}" >>"$work/idle.$placement.$who" 2>>"$work/probe.log" || true
    done
    for who in program bare; do
      read -r -a command <<<"$(idle_command "$who")"
      "${probe_pin[@]}" "$bench/window_probe" clock "$lag_seconds" "${clock_cells[@]}" -- \
        "${pin[@]}" "${command[@]}" >>"$work/lag.$placement.$who" 2>>"$work/probe.log" || true
    done
    stop_xvfb
  done
  # CPU and memory against the window's size: --scale 1 to 3 on a 3840x2160 screen.
  if XVFB_SCREEN=3840x2160x24 start_private_xvfb "$build/tools/x_server/private_x_server" 70 79 "$work"; then
    export DISPLAY=$xvfb_display
    echo "narrowfont: idle at --scale 1 to 3 on 3840x2160..." >&2
    # So little is used that one watch's figure moves by a third from run to run: three, in turns.
    for _ in 1 2 3; do
      for scale in 1 2 3; do
        "$bench/window_probe" idle "$idle_seconds" "$xvfb_server_pid" -- "$program" --scale "$scale" \
          >>"$work/scale.$scale" 2>>"$work/probe.log" || true
      done
    done
    for scale in 1 2 3; do
      for _ in 1 2 3; do
        probe startup "${program_frame[@]}" -- /usr/bin/time -v -o "$work/rss" "$program" \
          --scale "$scale" >/dev/null || true
        keep_rss "$work/rss.scale.$scale"
      done
    done
    stop_xvfb
  fi

fi

# ---- every display: X11 at depth 24 and 16, and weston -----------------------------------

if [[ $have_window -eq 1 && -x $bench/bare_wayland ]]; then
  echo "narrowfont: the window on every display..." >&2
  "$(dirname "${BASH_SOURCE[0]}")/displays.sh" "$build" >"$work/displays" 2>>"$work/probe.log" ||
    echo "narrowfont: the displays' measurement failed" >&2
fi

# ---- the web page, in headless Chromium ----------------------------------------------------

if [[ -n $web_dir && -f $web_dir/index.html ]] && command -v chromium >/dev/null 2>&1; then
  echo "narrowfont: measuring the web page in headless Chromium..." >&2
  if ! BENCH_ROUNDS=$rounds node "$(dirname "${BASH_SOURCE[0]}")/web_bench.mjs" "$web_dir" \
    "${window_cpu:-}" "$web_dir/../web-test-pages/black-screen" >"$work/web" 2>>"$work/web.log"; then
    cat "$work/web.log" >&2
    echo "narrowfont: the web page's measurement failed" >&2
  fi
else
  web_skipped=1
fi

# ---- the table -------------------------------------------------------------------------------

python3 "$report" "$work" --rounds "$rounds" --terminal-seconds "$terminal_seconds" \
  --idle-seconds "$idle_seconds" --lag-seconds "$lag_seconds" ${web_skipped:+--web-skipped}
