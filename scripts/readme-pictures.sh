#!/usr/bin/env bash
# Makes the README's pictures from the program in BUILD_DIR (default build):
#   docs/screenshot.png      the exact 640x350 frame, as PrintScreen saves it (--screenshot)
#   docs/screenshot-4x3.png  the window as it shows that frame at 1280x960: 4:3, crisp, read
#                            back from a private X server
#   docs/web-*.png           the web page on a laptop and a phone, and its type tester, where
#                            BUILD_DIR/web holds the site (make web; scripts/web-pictures.mjs)
# Usage: scripts/readme-pictures.sh [BUILD_DIR]     (needs Xvfb, xdotool and ImageMagick)
# The X server is started by the X test harness's starter, NARROWFONT_X_SERVER (default: the one
# of build-test/).
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build}")/narrowfont
work=$(mktemp -d)
xvfb_pid='' program_pid=''
cleanup() {
  [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

rm -f docs/screenshot.png docs/screenshot-4x3.png
"$program" --screenshot docs/screenshot.png

source scripts/xvfb.sh
start_private_xvfb "${NARROWFONT_X_SERVER:-build-test/tools/x_server/private_x_server}" 70 79 "$work" || { echo "readme-pictures: no X server" >&2; exit 1; }
# Twice 640x480 fits the server's 1280x1024, so the window opens at 1280x960.
DISPLAY=$xvfb_display "$program" &
program_pid=$!
window=$(DISPLAY=$xvfb_display timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid")
sleep 1  # the first frame, and the clock past its first second
DISPLAY=$xvfb_display import -window "${window%%$'\n'*}" -depth 8 -define png:color-type=2 \
  docs/screenshot-4x3.png
DISPLAY=$xvfb_display xdotool windowfocus --sync "${window%%$'\n'*}" key space
wait "$program_pid"
program_pid=
identify docs/screenshot.png docs/screenshot-4x3.png
if [[ -f $(dirname "$program")/web/index.html ]]; then
  node scripts/web-pictures.mjs "$(dirname "$program")/web"
  identify docs/web-page.png docs/web-page-phone.png docs/web-try-font.png
fi
