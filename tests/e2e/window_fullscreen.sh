#!/usr/bin/env bash
# Full screen on a bare X server (Xvfb, no window manager), the display 1920 x 1080 and the
# window 1280 x 720: F11 makes the window itself cover the display, and the start screen is laid
# out again at the display's size (its title where 1920 x 1080 puts it, the paper to the far
# corner); F11 again gives the window back at its old size. The choice is remembered: quit full
# screen and the next start opens full screen; leave it and the next start opens windowed.
#   usage: window_fullscreen.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: window_fullscreen.sh <inkfall> <source-dir>}
src=${2:?usage: window_fullscreen.sh <inkfall> <source-dir>}
. "$(dirname "$0")/lib/xserver.sh"
need Xvfb xdotool import python3

# The root window is black (-br), so whatever the game does not cover shows as black.
start_xvfb 1920x1080x24 -br

# geometry NAME SECONDS W H X Y: waits until the game window is W x H at (X, Y).
geometry() {
  local name=$1 seconds=$2 want="$3 $4 $5 $6" got=""
  local deadline=$((SECONDS + seconds))
  while :; do
    got=$(xdotool getwindowgeometry --shell "$wid" | python3 -c '
import sys
g = dict(l.strip().split("=", 1) for l in sys.stdin if "=" in l)
print(g["WIDTH"], g["HEIGHT"], g["X"], g["Y"])')
    [ "$got" = "$want" ] && { echo "ok   $name: window ${3}x${4} at ($5, $6)"; return 0; }
    [ $SECONDS -lt $deadline ] || fail "$name: the window is $got (w h x y), expected $want"
    sleep 0.2
  done
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.15; }
launch() {
  env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
    INKFALL_DATA="$src/data" "$exe" --save-dir "$work/saves" >> "$work/run.log" 2>&1 &
  game_pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Inkfall' | head -1) || true
  [ -n "$wid" ] || fail "the game window did not appear"
  xdotool windowfocus --sync "$wid" 2> /dev/null || true
}
# Escape on the start screen asks; the arrows (the first only shows the focus, on Stay) move to
# Quit and Enter quits. The store is written on the way out.
quit() {
  key Escape
  screen "quit prompt" 10  "$1" "$2" 123 200 164
  key Right
  key Right
  key Return
  for _ in $(seq 1 50); do
    kill -0 "$game_pid" 2> /dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2> /dev/null && fail "the game did not quit"
  wait "$game_pid" || fail "the game quit with an error"
  game_pid=""
}
stored() {
  python3 - "$work/saves" << 'PY'
import sqlite3, sys
db = sqlite3.connect("file:%s/prefs.db?mode=ro" % sys.argv[1], uri=True)
row = db.execute("SELECT value FROM prefs WHERE key = 'Fullscreen'").fetchone()
print(row[0] if row else "-")
PY
}

# Where the start screen's parts land: its title's ink and the green start button, at
# 1280 x 720 in the window's middle and at 1920 x 1080 over the whole display (one and a half
# times as far from the top-left corner). The far corner of the display is paper full screen
# and the black root window otherwise.
win_x=320 win_y=180
windowed=(  $((win_x + 640)) $((win_y + 160)) 91 82 112   $((win_x + 560)) $((win_y + 460)) 123 200 164   1900 1060 0 0 0)
fullscreen=(960 240 91 82 112   840 690 123 200 164   1900 1060 246 241 230   12 12 246 241 230)

# 1. A first start: the window in the display's middle at its own size.
launch
geometry "first start, windowed" 15 1280 720 $win_x $win_y
screen "start screen in the window" 30 "${windowed[@]}"

# 2. F11: the window covers the display and the start screen is laid out at its size.
key F11
geometry "after F11" 10 1920 1080 0 0
screen "start screen over the whole display" 15 "${fullscreen[@]}"

# 3. F11 again: the window is back where it was, at its size.
key F11
geometry "after a second F11" 10 1280 720 $win_x $win_y
screen "start screen in the window again" 15 "${windowed[@]}"

# 4. F11 once more and quit full screen: the store keeps the choice...
key F11
geometry "full screen again" 10 1920 1080 0 0
quit 660 640
[ "$(stored)" = 1 ] || fail "the full-screen choice is not stored (Fullscreen=$(stored))"
echo "ok   quit full screen: Fullscreen=1 stored"

# 5. ... and the next start opens full screen by itself.
launch
geometry "second start, full screen" 15 1920 1080 0 0
screen "start screen over the whole display at the second start" 30 "${fullscreen[@]}"

# 6. Leave full screen and quit: the start after that is windowed.
key F11
geometry "windowed before quitting" 10 1280 720 $win_x $win_y
quit $((win_x + 440)) $((win_y + 426))
[ "$(stored)" = 0 ] || fail "leaving full screen is not stored (Fullscreen=$(stored))"
launch
geometry "third start, windowed" 15 1280 720 $win_x $win_y
screen "start screen in the window at the third start" 30 "${windowed[@]}"
echo "PASS"
