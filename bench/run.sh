#!/usr/bin/env bash
# Runs the benchmarks and the window measurements and prints one table: each figure beside a
# baseline measured in the same run (these machines are noisy, so only ratios travel), with its
# goal where it has one.
#
# Usage: bench/run.sh BUILD_DIR [WEB_DIR]   (`make bench` builds build-bench and the web page
# first; without WEB_DIR, or without Chromium, the web page's figures are skipped)
# Environment: BENCH_ROUNDS (default 7) sets how many times each window measurement is repeated;
# the table shows medians. BENCH_IDLE_SECONDS (default 20) and BENCH_LAG_SECONDS (default 40) set
# how long the idle window is watched against its references.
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

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
largest() { sort -g | tail -n 1; }
# The peak resident set size in KiB from /usr/bin/time -v.
peak_rss() {
  awk '/Maximum resident set size/ { print $NF }' "$work/rss" 2>/dev/null || true
  rm -f "$work/rss"
}
# The value after KEY in "key value key value" lines.
field() { awk -v key="$1" '{ for (i = 1; i < NF; i++) if ($i == key) print $(i + 1) }'; }
# Google Benchmark's CSV reduced to "name median_real_time_ns" lines.
suite_medians() {
  "$@" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"$/ {
      name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
      unit = $5; scale = unit == "ns" ? 1 : unit == "us" ? 1e3 : unit == "ms" ? 1e6 : 1e9
      print name, $3 * scale
    }'
}
ns_of() { awk -v n="$1" '$1 == n { print $2 }' "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
# A duration in ns, written with a unit that keeps three figures.
duration() {
  awk -v t="$1" 'BEGIN {
    if (t == "") print "-"
    else if (t < 1e3) printf "%.0f ns", t
    else if (t < 1e6) printf "%.1f us", t / 1e3
    else if (t < 1e9) printf "%.1f ms", t / 1e6
    else printf "%.2f s", t / 1e9
  }'
}
ms() { awk -v v="$1" 'BEGIN { if (v == "") print "-"; else printf "%.1f ms", v }'; }
# Is A at most LIMIT? "ok" or "MISSED".
within() { awk -v a="$1" -v l="$2" 'BEGIN { print (a != "" && a <= l) ? "ok" : "MISSED" }'; }

rows=$work/rows
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$rows"; }

# ---- the headless suite ----------------------------------------------------------------------

echo "narrowfont: running the headless benchmarks..." >&2
core=$work/core
suite_medians "$bench/narrowfont_bench" >"$core"
n() { ns_of "$1" "$core"; }

row "LoadFont, the 45 records" "$(duration "$(n BM_LoadFont)")" \
  "plain digit table: $(duration "$(n BM_LoadFontBaseline)")" \
  "$(ratio "$(n BM_LoadFont)" "$(n BM_LoadFontBaseline)")" "-" ""
pass_ratio=$(awk -v a="$(n BM_ClockPass)" -v b="$(n BM_ClockPassBaseline)" 'BEGIN { print a / b }')
row "Clock pass (headless)" "$(duration "$(n BM_ClockPass)")" \
  "its 320 stores: $(duration "$(n BM_ClockPassBaseline)")" \
  "$(ratio "$(n BM_ClockPass)" "$(n BM_ClockPassBaseline)")" "<= 3x" "$(within "$pass_ratio" 3)"
row "DrawGlyphByLines, one glyph" "$(duration "$(n BM_DrawGlyphByLines)")" \
  "DrawGlyphByPixels: $(duration "$(n BM_DrawGlyphByPixels)")" \
  "$(ratio "$(n BM_DrawGlyphByLines)" "$(n BM_DrawGlyphByPixels)")" "-" ""
row "Whole screen, built once (headless)" "$(duration "$(n BM_BuildDemonstrationScreen)")" \
  "framebuffer copy: $(duration "$(n BM_BuildDemonstrationScreenBaseline)")" \
  "$(ratio "$(n BM_BuildDemonstrationScreen)" "$(n BM_BuildDemonstrationScreenBaseline)")" "-" ""

# ---- the terminal: bytes sent -----------------------------------------------------------------

if [[ -x $bench/terminal_bench ]]; then
  echo "narrowfont: measuring what the terminal is sent..." >&2
  "$bench/terminal_bench" --benchmark_format=csv 2>/dev/null >"$work/terminal.csv" || true
  # name first_picture_bytes clock_second_bytes largest_second_bytes, by the CSV's own header.
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i }; next }
    { name = $1; gsub(/"/, "", name)
      print name, $column["first_picture_bytes"], $column["clock_second_bytes"], $column["largest_second_bytes"] }' \
    "$work/terminal.csv" >"$work/terminal"
  for way in "0 half blocks 640x175, 24-bit" "1 half blocks 640x175, 256 colours" \
    "2 quadrants 107x40, 24-bit" "3 quadrants 107x40, 256 colours" "4 sixel 1:1" "5 kitty 1:1" \
    "6 sixel 1:1 in 8x17 cells, whole bands" "7 kitty 2x3"; do
    read -r first second largest < <(awk -v n="BM_TerminalMinute/way:${way%% *}" \
      '$1 == n { printf "%.0f %.0f %.0f\n", $2, $3, $4 }' "$work/terminal")
    row "Terminal, ${way#* }: bytes per clock second" "${second:--} B" \
      "first picture: ${first:--} B" "-" "<= 1024 B" "$(within "${largest:-}" 1024) (largest $largest B)"
  done
fi

# ---- the terminal: the processor while the clock runs ----------------------------------------
# The program in a tmux pane of its own server beside a shell loop that prints the time once a
# second, in the same run and for the same time; bash's `time` gives each one's processor time
# (the loop's children included), the program's start and its 0.4 s of questions included.

terminal_program=$(realpath "$build/narrowfont" 2>/dev/null || true)
if command -v tmux >/dev/null 2>&1 && [[ -x $terminal_program ]]; then
  terminal_seconds=20
  echo "narrowfont: the terminal's processor time over ${terminal_seconds} s, beside a date loop..." >&2
  socket=narrowfont-bench-$$
  in_pane() {
    printf "bash -c 'TIMEFORMAT=\"%%3U %%3S\"; { time timeout --foreground -s INT %s %s; } 2> %s'" \
      "$terminal_seconds" "$1" "$2"
  }
  tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 40 \
    "$(in_pane "$terminal_program --terminal 2>/dev/null" "$work/cpu.program")"
  tmux -L "$socket" -f /dev/null split-window -d \
    "$(in_pane 'sh -c "while :; do date +%T; sleep 1; done"' "$work/cpu.loop")"
  for _ in $(seq $((terminal_seconds + 10))); do
    [[ -s $work/cpu.program && -s $work/cpu.loop ]] && break
    sleep 1
  done
  tmux -L "$socket" kill-server 2>/dev/null || true
  cpu_ms() { awk '{ printf "%.0f", ($1 + $2) * 1000 }' "$1" 2>/dev/null || true; }
  program_ms=$(cpu_ms "$work/cpu.program")
  loop_ms=$(cpu_ms "$work/cpu.loop")
  cpu_ratio=$(awk -v a="$program_ms" -v b="$loop_ms" 'BEGIN { if (b > 0) print a / b }')
  row "Terminal: processor time over ${terminal_seconds} s (tmux, blocks)" "${program_ms:--} ms" \
    "date loop: ${loop_ms:--} ms" "$(ratio "$program_ms" "$loop_ms")" "<= 3x" \
    "$(within "$cpu_ratio" 3)"
fi

# ---- the window, under a private X server ----------------------------------------------------

program=$build/narrowfont
renderer="-"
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
refresh_ms=16.7  # the window paces to 60 Hz where the display tells no rate, as Xvfb does

if [[ $have_window -eq 1 ]] && start_xvfb; then
  echo "narrowfont: measuring the window on $DISPLAY ($rounds rounds)..." >&2
  window=$work/window
  suite_medians "$bench/narrowfont_window_bench" >"$window"
  w() { ns_of "$1" "$window"; }
  row "Present one changed frame" "$(duration "$(w BM_PresentChangedFrame)")" \
    "bare SDL2 present: $(duration "$(w BM_PresentReadyFrame)")" \
    "$(ratio "$(w BM_PresentChangedFrame)" "$(w BM_PresentReadyFrame)")" "-" \
    "(conversion alone $(duration "$(w BM_ConvertFrame)"))"

  "$bench/clock_presents" 6 >"$work/presents" 2>>"$work/probe.log"
  seconds=$(field seconds <"$work/presents")
  presents=$(field presents <"$work/presents")
  exposes=$(field exposes <"$work/presents")
  passes_per_s=$(field passes_per_s <"$work/presents")
  renderer=$(field renderer <"$work/presents")
  # About one a second, plus the first frame and each expose; a present per pass would be
  # hundreds of thousands.
  allowed=$(awk -v s="$seconds" -v e="$exposes" 'BEGIN { print int(s) + 2 + e }')
  row "Presents while the clock runs" "$(awk -v p="$presents" -v s="$seconds" \
    'BEGIN { printf "%.2f/s", p / s }')" "passes: ${passes_per_s}/s" \
    "$(awk -v p="$presents" -v s="$seconds" -v q="$passes_per_s" \
      'BEGIN { printf "1 per %.0f passes", q * s / p }')" \
    "~1/s + exposes" "$(within "$presents" "$allowed") ($presents in ${seconds} s, $exposes exposes)"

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
    peak_rss >>"$work/rss.program"
    probe startup "${bare_frame[@]}" -- /usr/bin/time -v -o "$work/rss" "$bench/bare_window" \
      >/dev/null || true
    peak_rss >>"$work/rss.bare"
    probe startup "${bare_frame[@]}" -- /usr/bin/time -v -o "$work/rss" "$bench/bare_window" \
      --clear >/dev/null || true
    peak_rss >>"$work/rss.clear"
  done
  clock_rounds=$(((rounds + 1) / 2))
  for _ in $(seq "$clock_rounds"); do
    probe clock 8 "${clock_cells[@]}" -- "$program" >>"$work/lag.program" || true
    probe clock 8 "${clock_cells[@]}" -- "$bench/bare_window" --clock >>"$work/lag.bare" || true
  done

  lag=$(field lag_median_ms <"$work/lag.program" | median)
  lag_bare=$(field lag_median_ms <"$work/lag.bare" | median)
  lag_max=$(field lag_max_ms <"$work/lag.program" | largest)
  row "Clock: second boundary to shown" "$(ms "$lag")" "bare SDL2 at once: $(ms "$lag_bare")" \
    "$(ratio "$lag" "$lag_bare")" "<= $refresh_ms ms" \
    "$(within "$lag" "$refresh_ms") (largest $(ms "$lag_max"))"

  for what in first_frame_ms total_ms; do
    a=$(field "$what" <"$work/start.program" | median)
    b=$(field "$what" <"$work/start.bare" | median)
    r=$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')
    label="Start-up: exec to first frame"
    [[ $what == total_ms ]] && label="Start-up: exec to exit after a key"
    row "$label" "$(ms "$a")" "bare SDL2: $(ms "$b")" "$(ratio "$a" "$b")" "<= 1.1x" \
      "$(within "$r" 1.1)"
  done
  a=$(median <"$work/rss.program")
  b=$(median <"$work/rss.bare")
  c=$(median <"$work/rss.clear")
  r=$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')
  row "Peak resident memory" "$((a / 1024)) MiB" "bare SDL2: $((b / 1024)) MiB" "$(ratio "$a" "$b")" \
    "<= 1.2x" "$(within "$r" 1.2) (a cleared window, no texture: $((c / 1024)) MiB, $(ratio "$a" "$c"))"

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

  # One cell: a figure of the measurements in FILE, "-" when there are none.
  wait_cell() {
    local file=$1 what=$2
    [[ -s $file ]] || { echo "-"; return; }
    case $what in
      cpu) field cpu_share <"$file" | median | awk '{ printf "%.1f %%", $1 * 100 }' ;;
      exit) ms "$(field key_to_exit_ms <"$file" | median)" ;;
      lag) echo "$(ms "$(field lag_median_ms <"$file" | median)") (largest $(ms "$(field lag_max_ms <"$file" | largest)"))" ;;
    esac
  }
  wait_row() {
    local label=$1 what=$2 goal=$3 cells=() placement mode
    for placement in all two; do
      for mode in idle busy; do
        local file=$work/wait.$placement.$mode.clock
        [[ $what == exit ]] && file=$work/wait.$placement.$mode.start
        cells+=("$(wait_cell "$file" "$what")")
      done
    done
    local verdicts=()
    for placement in all two; do
      local file=$work/wait.$placement.idle.clock value=
      case $what in
        cpu) value=$(field cpu_share <"$file" 2>/dev/null | median) ;;
        lag) value=$(field lag_median_ms <"$file" 2>/dev/null | median) ;;
        exit)
          # No worse than --busy by more than one refresh interval.
          local idle busy
          idle=$(field key_to_exit_ms <"$work/wait.$placement.idle.start" 2>/dev/null | median)
          busy=$(field key_to_exit_ms <"$work/wait.$placement.busy.start" 2>/dev/null | median)
          value=$(awk -v a="$idle" -v b="$busy" 'BEGIN { if (a != "" && b != "") print a - b }')
          ;;
      esac
      verdicts+=("$(within "$value" "$goal")")
    done
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$label" "${cells[@]}" "${verdicts[0]}, ${verdicts[1]}" \
      >>"$wait_rows"
  }
  wait_rows=$work/wait_rows
  wait_row "CPU share of one core while the clock runs" cpu 0.05
  wait_row "Key press to exit" exit "$refresh_ms"
  wait_row "New second to window, median" lag "$refresh_ms"
  # Shown beside the web page's CPU (its goal is the bare page's): the idle window's share of one
  # core, on all cores.
  window_cpu=$(field cpu_share <"$work/wait.all.idle.clock" 2>/dev/null | median)

  # ---- idle like a classic X clock --------------------------------------------------------
  # The program and the X server together while the clock runs, read from the scheduler and
  # with nothing read back from the window meanwhile, beside `xclock -update 1` (in a window of
  # the program's size) and a bare SDL2 program that sleeps in SDL's event queue until each
  # second and presents a whole frame then. The new second's lag over a longer watch, beside the
  # same bare program. On two cores the X server and the program share cores 0 and 1.
  idle_seconds=${BENCH_IDLE_SECONDS:-20}
  lag_seconds=${BENCH_LAG_SECONDS:-40}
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
        peak_rss >>"$work/rss.scale.$scale"
      done
    done
    stop_xvfb
  fi

  share_of() { field total_share <"$1" 2>/dev/null | median; }
  percent() { awk -v v="$1" 'BEGIN { if (v == "") print "-"; else printf "%.3f %%", v * 100 }'; }
  idle_rows=$work/idle_rows
  cells=() verdicts=()
  for placement in all two; do
    a=$(share_of "$work/idle.$placement.program")
    x=$(share_of "$work/idle.$placement.xclock")
    b=$(share_of "$work/idle.$placement.bare")
    cells+=("$(percent "$a")" "$(percent "$x")" "$(percent "$b")")
    verdicts+=("$(awk -v a="$a" -v x="$x" -v b="$b" \
      'BEGIN { print (a != "" && x != "" && b != "" && a <= 3 * x && a < b) ? "ok" : "MISSED" }')")
  done
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "CPU of program + X server, clock running" \
    "${cells[@]}" "<= 3x xclock, < bare: ${verdicts[0]}, ${verdicts[1]}" >>"$idle_rows"
  for what in median max; do
    cells=() verdicts=()
    for placement in all two; do
      a=$(field "lag_${what}_ms" <"$work/lag.$placement.program" 2>/dev/null | median)
      b=$(field "lag_${what}_ms" <"$work/lag.$placement.bare" 2>/dev/null | median)
      cells+=("$(ms "$a")" "-" "$(ms "$b")")
      limit=2.5
      [[ $what == max ]] && limit=5
      verdicts+=("$(awk -v a="$a" -v b="$b" -v l="$limit" -v w="$what" \
        'BEGIN { print (a != "" && a <= l && (w == "max" || (b != "" && a <= b))) ? "ok" : "MISSED" }')")
    done
    label="New second to window, median of $lag_seconds s"
    goal="<= 2.5 ms, <= bare"
    [[ $what == max ]] && label="New second to window, largest in $lag_seconds s" goal="<= 5 ms"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$label" "${cells[@]}" \
      "$goal: ${verdicts[0]}, ${verdicts[1]}" >>"$idle_rows"
  done
  s1=$(share_of "$work/scale.1") s2=$(share_of "$work/scale.2") s3=$(share_of "$work/scale.3")
  spread=$(awk -v a="$s1" -v b="$s2" -v c="$s3" 'BEGIN {
    if (a == "" || b == "" || c == "") exit
    lo = a; hi = a; if (b < lo) lo = b; if (c < lo) lo = c; if (b > hi) hi = b; if (c > hi) hi = c
    if (lo > 0) print hi / lo }')
  row "Idle CPU at --scale 1, 2, 3 (3840x2160)" "$(percent "$s1"), $(percent "$s2"), $(percent "$s3")" \
    "-" "$(awk -v r="$spread" 'BEGIN { if (r != "") printf "%.2fx", r; else print "-" }')" \
    "<= 1.2x" "$(within "$spread" 1.2)"
  m1=$(median <"$work/rss.scale.1") m3=$(median <"$work/rss.scale.3")
  m2=$(median <"$work/rss.scale.2")
  # The window's own surface at scale 3 less that at scale 1, 4 bytes a pixel, in KiB. The
  # libraries' pages that happen to be read in move a run's peak by some 300 KiB either way.
  surface_growth=$(((1920 * 1440 - 640 * 480) * 4 / 1024))
  growth=$(awk -v a="${m1:-0}" -v c="${m3:-0}" 'BEGIN { print c - a }')
  row "Peak memory at --scale 1, 2, 3 (3840x2160)" \
    "$(awk -v a="${m1:-0}" -v b="${m2:-0}" -v c="${m3:-0}" \
      'BEGIN { printf "%.1f, %.1f, %.1f MiB", a / 1024, b / 1024, c / 1024 }')" \
    "surface growth 1 to 3: $(awk -v s="$surface_growth" 'BEGIN { printf "%.1f MiB", s / 1024 }')" \
    "grew $(awk -v g="$growth" 'BEGIN { printf "%.1f MiB", g / 1024 }')" "<= surface + 0.5 MiB" \
    "$(within "$growth" "$((surface_growth + 512))")"
else
  row "Window figures" "skipped" "needs the window build, Xvfb and a free display :70-:79" \
    "-" "-" ""
fi

# ---- the web page, in headless Chromium ----------------------------------------------------

if [[ -n $web_dir && -f $web_dir/index.html ]] && command -v chromium >/dev/null 2>&1; then
  echo "narrowfont: measuring the web page in headless Chromium..." >&2
  if ! BENCH_ROUNDS=$rounds node "$(dirname "${BASH_SOURCE[0]}")/web_bench.mjs" "$web_dir" \
    "${window_cpu:-}" "$web_dir/../web-test-pages/black-screen" >"$work/web" 2>>"$work/web.log"; then
    cat "$work/web.log" >&2
    echo "narrowfont: the web page's measurement failed" >&2
  fi
  cat "$work/web" >>"$rows"
else
  row "Web page figures" "skipped" "needs make web and Debian's chromium" "-" "-" ""
fi

# ---- the table -------------------------------------------------------------------------------

# Tab-separated rows of cells as a table: each column as wide as its widest cell.
columns() {
  awk -F'\t' '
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
}

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo
echo "narrowfont benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'): $(nproc) x ${cpu:-unknown CPU}," \
  "Xvfb 1280x1024, SDL renderer $renderer"
{
  printf 'figure\tnarrowfont\tbaseline, same run\tratio\tgoal\t\n'
  cat "$rows"
} | columns

if [[ -s ${wait_rows:-} ]]; then
  echo
  echo "Waiting for a key: the idle wait against --busy, $(nproc) cores and 2 (taskset -c 0,1 for" \
    "the X server and the program); medians of $clock_rounds clock watches of 8 s and $rounds starts"
  {
    printf 'figure\tall: idle\tall: --busy\t2 cores: idle\t2 cores: --busy\tgoal (idle; all, 2)\n'
    awk -F'\t' -v refresh="$refresh_ms" 'BEGIN { OFS = "\t" }
      { goal = $2 ~ /%/ ? "<= 5 %" : ($1 ~ /exit/ ? "<= --busy + " refresh " ms" : "<= " refresh " ms")
        print $1, $2, $3, $4, $5, goal ": " $6 }' "$wait_rows"
  } | columns
fi

if [[ -s ${idle_rows:-} ]]; then
  echo
  echo "Idle like a classic X clock: program + X server beside xclock -update 1 (1280x960) and a" \
    "bare SDL2 program that sleeps to each second; $(nproc) cores and 2 (taskset -c 0,1);" \
    "${idle_seconds} s of CPU, ${lag_seconds} s of new seconds"
  {
    printf 'figure\tall: narrowfont\tall: xclock\tall: bare\t2: narrowfont\t2: xclock\t2: bare\tgoal (all, 2)\n'
    cat "$idle_rows"
  } | columns
fi
