# shellcheck shell=bash disable=SC2034  # the variables it sets are for the scripts that source it
# Sourced by the scripts that need a private X server (benchmarks, package check, soak).
#
#   start_private_xvfb TOOL FIRST LAST SCRATCH_DIR [PREFIX...]
#
# Runs TOOL, the X test harness's private_x_server (built with the tests or the benchmarks),
# which starts Xvfb on the first display from :FIRST to :LAST that no other server holds, as the
# tests' servers are started; its screen is XVFB_SCREEN (WIDTHxHEIGHTxDEPTH) when that is set.
# Sets xvfb_display (":N") once the server takes connections, xvfb_server_pid, the server's own
# (for measuring it), and xvfb_pid, the tool's: SIGTERM to it stops the server. Returns 1 when no display could be had;
# the server's messages are in SCRATCH_DIR/xvfb.log. PREFIX, when given, is a command that starts
# the server, such as `taskset -c 0,1` to keep it on two cores.
start_private_xvfb() {
  local tool=$1 first=$2 last=$3 scratch=$4
  local prefix=("${@:5}")
  xvfb_display="" xvfb_pid="" xvfb_server_pid=""
  [[ -x $tool ]] || { echo "no X server starter at $tool" >"$scratch/xvfb.log"; return 1; }
  : >"$scratch/xvfb.display"
  "${prefix[@]}" "$tool" "$first" "$last" ${XVFB_SCREEN:+"$XVFB_SCREEN"} \
    >"$scratch/xvfb.display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  while [[ $(wc -l <"$scratch/xvfb.display") -lt 2 ]] && kill -0 "$xvfb_pid" 2>/dev/null; do
    sleep 0.05
  done
  { read -r xvfb_display && read -r xvfb_server_pid; } <"$scratch/xvfb.display" || true
  if [[ -z $xvfb_display ]]; then
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    return 1
  fi
}
