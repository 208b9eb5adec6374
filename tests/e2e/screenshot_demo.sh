#!/usr/bin/env bash
# The real window under Xvfb: the demo runs 90 frames in an X window with the software
# renderer and photographs itself; the bodies must be where they came to rest and the zone lit
# up by the ball inside it.
#   usage: screenshot_demo.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: screenshot_demo.sh <inkfall> <source-dir>}
src=${2:?usage: screenshot_demo.sh <inkfall> <source-dir>}

. "$(dirname "$0")/lib/xserver.sh"
need Xvfb
start_xvfb 1280x720x24

shot="$work/out.png"
SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
  INKFALL_DATA="$src/data" \
  "$exe" --scene Demo --frames 90 --fixed-time --screenshot "$shot" --data-dir "$work/data" \
  > "$work/run.log" 2>&1 || { echo "FAIL: inkfall exited with $?"; cat "$work/run.log"; exit 1; } >&2
[ -s "$shot" ] || { echo "FAIL: no screenshot written" >&2; cat "$work/run.log" >&2; exit 1; }

size=$("$convert_bin" "$shot" -format '%wx%h' info:)
[ "$size" = "1280x720" ] || { echo "FAIL: screenshot is $size, expected 1280x720" >&2; exit 1; }

failures=0
# check NAME X Y R G B: the pixel is within 24 per channel of (R, G, B).
check() {
  local name=$1 x=$2 y=$3 r=$4 g=$5 b=$6
  local got
  got=$("$convert_bin" "$shot" -crop "1x1+$x+$y" -depth 8 txt:- | tail -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/')
  read -r gr gg gb <<< "$got"
  local ok=1
  for pair in "$gr $r" "$gg $g" "$gb $b"; do
    set -- $pair
    local d=$(( $1 - $2 ))
    [ ${d#-} -le 24 ] || ok=0
  done
  if [ $ok = 1 ]; then
    echo "ok   $name at ($x, $y): rgb($gr, $gg, $gb)"
  else
    echo "FAIL $name at ($x, $y): rgb($gr, $gg, $gb), expected about rgb($r, $g, $b)" >&2
    failures=$((failures + 1))
  fi
}

# World to window at 1280 x 720: x = 640 + 72·wx, y = 360 − 72·wy.
check "orange crate resting on the ground (-6.4, -2.85)" 179 565 245 173 119
check "blue ball inside the zone (4.8, -3.3)" 985 598 126 175 233
check "zone lit up around the ball (3.4, -2.0)" 885 504 160 224 192
check "sky above the crate" 179 480 237 240 231
check "sky at the top" 640 200 209 230 237

if [ $failures -ne 0 ]; then
  cp "$shot" "${TMPDIR:-/tmp}/inkfall-e2e-demo-failed.png" 2> /dev/null || true
  echo "FAIL: $failures pixel checks; screenshot kept as ${TMPDIR:-/tmp}/inkfall-e2e-demo-failed.png" >&2
  exit 1
fi
echo "PASS"
