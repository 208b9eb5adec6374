#!/usr/bin/env bash
# A solution that holds a HUD button (level 19: the lift's up button, then a stroke), replayed
# in the real window under Xvfb and headless, must end the same: won at the same moment with the
# same stars. The window is not 16:9, so the HUD's buttons sit elsewhere than in a 1280 x 720
# frame: the replay finds the button on the screen rather than at recorded pixels.
#   usage: replay_held_button.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: replay_held_button.sh <inkfall> <source-dir>}
src=${2:?usage: replay_held_button.sh <inkfall> <source-dir>}
level=19
solution="$src/data/Level/0$level.json"

. "$(dirname "$0")/lib/xserver.sh"
need Xvfb
grep -q '"buttons"' "$solution" || { echo "FAIL: level $level's solution holds no button" >&2; exit 1; }
fail() {
  echo "FAIL: $*" >&2
  for f in headless window; do [ -f "$work/$f.log" ] && { echo "--- $f" >&2; tail -n 20 "$work/$f.log" >&2; }; done
  exit 1
}

export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software INKFALL_DATA="$src/data"

SDL_VIDEODRIVER=dummy "$exe" --headless --data-dir "$work/h" --level $level --replay "$solution" \
  > "$work/headless.log" 2>&1 || fail "the headless replay failed"
headless=$(grep '^replay: ' "$work/headless.log" | tail -1)
case "$headless" in
  "replay: level $level won in "*) ;;
  *) fail "the headless replay did not win: ${headless:-no outcome}" ;;
esac

start_xvfb 1280x720x24

# The window plays at the fixed frame time in real time; 960 frames are 16 s of play, past the win.
SDL_VIDEODRIVER=x11 timeout 120 "$exe" --data-dir "$work/w" --size 1100x700 \
  --level $level --replay "$solution" --frames 960 > "$work/window.log" 2>&1 || fail "the window replay failed"
window=$(grep '^replay: ' "$work/window.log" | tail -1)

echo "headless: $headless"
echo "window:   $window"
[ "$window" = "$headless" ] || fail "the window replay ended otherwise than the headless one"
echo "PASS"
