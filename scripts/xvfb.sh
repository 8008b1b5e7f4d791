# Sourced by the scripts that need a private X server (benchmarks, package check, soak).
#
#   start_private_xvfb FIRST LAST SCRATCH_DIR [PREFIX...]
#
# Starts Xvfb (1280x1024, 24 bits, no TCP) on the first display from :FIRST to :LAST that it can
# take and sets xvfb_display (":N") and xvfb_pid; returns 1 when none could be had. -displayfd
# tells when the server is ready, and a server that cannot take its display ends without telling,
# so a display someone else serves is never mistaken for ours. PREFIX, when given, is a command
# that starts the server, such as `taskset -c 0,1` to keep it on two cores.
start_private_xvfb() {
  local first=$1 last=$2 scratch=$3 display
  local prefix=("${@:4}")
  xvfb_display="" xvfb_pid=""
  for ((display = first; display <= last; display++)); do
    : >"$scratch/xvfb.ready"
    "${prefix[@]}" Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -displayfd 3 \
      3>"$scratch/xvfb.ready" >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [[ -s $scratch/xvfb.ready ]] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [[ -s $scratch/xvfb.ready ]]; then
      xvfb_display=":$display"
      return 0
    fi
    kill -KILL "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  return 1
}
