#!/usr/bin/env bash
# The real window under Xvfb: the demo runs 90 frames in an X window with the software
# renderer and photographs itself; the bodies must be where they came to rest and the zone lit
# up by the ball inside it.
#   usage: screenshot_demo.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: screenshot_demo.sh <inkfall> <source-dir>}
src=${2:?usage: screenshot_demo.sh <inkfall> <source-dir>}

# Under the sanitizer build, the X11 and GL libraries loaded for the real window keep a few
# allocations to the end of the process that LeakSanitizer cannot even name (they are unloaded
# by then); the unit tests check our own leaks, so leak checking is off for the window test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if ! command -v Xvfb > /dev/null; then
  echo "FAIL: Xvfb is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
convert_bin=/usr/bin/convert
[ -x "$convert_bin" ] || convert_bin=$(command -v convert)

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null || true; wait "$xvfb_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to fd 3 when it is ready, so two
# runs at the same time can never share a display.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2> /dev/null || { echo "FAIL: Xvfb stopped:"; cat "$work/xvfb.log"; exit 1; } >&2
  sleep 0.1
done
display=$(head -n 1 "$work/display" 2> /dev/null || true)
[ -n "$display" ] && [ -S "/tmp/.X11-unix/X$display" ] || { echo "FAIL: Xvfb did not open a display" >&2; exit 1; }

shot="$work/out.png"
DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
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
