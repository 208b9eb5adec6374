#!/usr/bin/env bash
# A new player's first minute, in the real window under Xvfb: launch with an empty data
# directory, wait for the start button, go home, press the basic-mode card, press level 1,
# draw level 1's reference solution with the mouse, wait for the level-complete screen and
# press next level; then with the keyboard alone: Escape pauses level 2 and Escape resumes it,
# the pause panel's arrows and Enter go home, Escape goes back to the start screen, Enter
# starts again, and Escape on the start screen asks before Quit ends the game. Each step is
# checked by a few pixels of a screenshot of the whole display.
#   usage: play_level1.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: play_level1.sh <inkfall> <source-dir>}
src=${2:?usage: play_level1.sh <inkfall> <source-dir>}
. "$(dirname "$0")/lib/xserver.sh"
need Xvfb xdotool import python3
start_xvfb 1280x720x24

SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy INKFALL_DATA="$src/data" \
  "$exe" --data-dir "$work/data" > "$work/run.log" 2>&1 &
game_pid=$!

wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Inkfall' | head -1) || true
[ -n "$wid" ] || fail "the game window did not appear"
xdotool windowfocus --sync "$wid" 2> /dev/null || true

# box HEX REGION: "W H X Y" (window pixels) of the bounding box of the pixels within 4 % of
# colour HEX inside REGION (WxH+X+Y) of the last screenshot; empty when fewer than 400 match.
box() {
  local marked="$work/marked.png" region=$2
  "$convert_bin" "$work/shot.png" -crop "$region" +repage -fuzz 4% -fill "#ff00ff" -opaque "$1" \
    -fuzz 0 -fill black +opaque "#ff00ff" "$marked"
  local count
  count=$("$convert_bin" "$marked" -format '%[fx:int(mean.r*w*h+0.5)]' info:)
  [ "$count" -ge 400 ] || return 0
  local w h x y ox oy
  read -r w h x y <<< "$("$convert_bin" "$marked" -trim -format '%w %h %X %Y' info: | sed 's/+//g')"
  IFS='x+' read -r _ _ ox oy <<< "$region"
  echo "$w $h $((x + ox)) $((y + oy))"
}
# wait_box NAME SECONDS HEX REGION MINW MAXW: waits until a patch of colour HEX between MINW
# and MAXW pixels wide shows inside REGION; sets bx, by (its centre).
wait_box() {
  local name=$1 seconds=$2 hex=$3 region=$4 minw=$5 maxw=$6
  local deadline=$((SECONDS + seconds)) w h x y
  while :; do
    kill -0 "$game_pid" 2> /dev/null || fail "the game stopped while waiting for: $name"
    shoot
    read -r w h x y <<< "$(box "$hex" "$region")"
    if [ -n "${w:-}" ] && [ "$w" -ge "$minw" ] && [ "$w" -le "$maxw" ]; then
      bx=$((x + w / 2))
      by=$((y + h / 2))
      echo "ok   $name (${w}x${h} at $x, $y)"
      return 0
    fi
    [ $SECONDS -lt $deadline ] || fail "not showing: $name (colour $hex: ${w:-none} wide)"
    sleep 0.3
  done
}
click() { xdotool mousemove --window "$wid" "$1" "$2" sleep 0.05 mousedown 1 sleep 0.08 mouseup 1; }

# 1. The start screen: its title, then the start button where the box turned (the box's own
#    two seconds are timed by the unit tests; a slow start-up may have passed them already).
screen "start screen title" 30  640 160 91 82 112
screen "start button after the box stops" 15  560 460 123 200 164
click 640 460

# 2. Home: the basic card in the middle (its face and its lower band), the mode name below.
screen "home screen with the basic card centred" 15  460 220 239 234 251  640 530 143 127 208
click 640 330

# 3. The basic level selection (every basic level is open on a first run): level 1's button
#    and the basic-mode accent dot in the title.
screen "basic level selection" 15  195 175 255 253 248  483 51 143 127 208  1046 175 255 253 248
click 248 228

# 4. Level 1: the HUD's level pill with its first star, no rating panel (its dim veil).
screen "level 1" 15  205 50 247 201 72  640 300 246 241 230
cp "$work/shot.png" "$work/level1.png"

# 5. Draw the reference solution: world (x, y) → window (640 + 72 x, 360 − 72 y) with the
#    level camera's 10 units of height; each point at its recorded time.
python3 - "$src/data/Level/001.json" > "$work/stroke.txt" << 'PY'
import json, re, sys
text = open(sys.argv[1]).read()
text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
text = re.sub(r'("(?:\\.|[^"\\])*")|//[^\n]*', lambda m: m.group(1) or "", text)
stroke = json.loads(text)["meta"]["solution"]["strokes"][0]
out = []
prev = None
for t, x, y in stroke:
    sx, sy = round(640 + 72 * x), round(360 - 72 * y)
    if prev is None:
        out += ["mousemove", "--window", "WID", str(sx), str(sy), "sleep", "0.1", "mousedown", "1"]
    else:
        out += ["sleep", "%.3f" % max(0.0, t - prev), "mousemove", "--window", "WID", str(sx), str(sy)]
    prev = t
out += ["sleep", "0.1", "mouseup", "1"]
print(" ".join(out))
PY
# shellcheck disable=SC2046
xdotool $(sed "s/WID/$wid/g" "$work/stroke.txt")
echo "ok   drew the reference stroke ($(wc -w < "$work/stroke.txt") words of xdotool)"

# 6. The level-complete screen: its coral ribbon across the card's top, and the green
#    next-level pill in the card's lower half, found by their colours.
wait_box "level-complete screen" 30 "#f28c6b" 700x200+290+60 300 560
wait_box "next-level button" 5 "#7bc8a4" 520x260+380+440 150 400
click "$bx" "$by"

# 7. Level 2: the win panel is gone, the HUD is back, and the play field below the HUD is
#    another level's (level 1 played again would match its first picture).
deadline=$((SECONDS + 20))
while :; do
  shoot
  if [ -z "$(box "#f28c6b" 700x200+290+60)" ] && near 205 50 247 201 72; then
    changed=$("$convert_bin" "$work/level1.png" "$work/shot.png" -crop 1280x600+0+120 +repage \
      -compose difference -composite -threshold 12% -format '%[fx:int(mean*w*h+0.5)]' info:)
    [ "$changed" -gt 5000 ] && break
  fi
  [ $SECONDS -lt $deadline ] || fail "level 2 did not come after next level (changed pixels: ${changed:-none})"
  sleep 0.3
done
echo "ok   level 2 after next level ($changed pixels differ from level 1's field)"

# 8. The keyboard alone from here. Escape pauses: the panel's green Resume pill over a dimmed
#    level (the HUD's first star darkened); Escape again gives the level back.
key() { xdotool key --clearmodifiers "$@"; sleep 0.15; }
key Escape
screen "pause panel after Escape" 10  520 273 123 200 164  640 160 255 253 248
hud_dim=$(pixel 205 50)
key Escape
screen "level 2 again after a second Escape" 10  205 50 247 201 72
echo "     (the HUD's first star was rgb($hud_dim) under the pause veil)"

# 9. Paused again, Down shows the focus on Resume and moves it to Restart, Level selection and
#    Home; Enter goes home.
key Escape
screen "pause panel again" 10  520 273 123 200 164
key Down
key Down
key Down
key Down
key Return
screen "home screen by the keyboard" 15  460 220 239 234 251  640 530 143 127 208

# 10. Escape goes back to the start screen; once its button is out, Enter (the focus is on it)
#     starts again and Escape comes back.
key Escape
screen "start screen after Escape" 15  640 160 91 82 112
screen "start button out" 15  560 460 123 200 164
key Return
screen "home screen after Enter on the start screen" 15  460 220 239 234 251  640 530 143 127 208
key Escape
screen "start screen once more" 15  560 460 123 200 164

# 11. Escape on the start screen asks first; Right moves the focus from Stay to Quit and Enter
#     ends the game.
key Escape
screen "quit prompt" 10  640 360 255 253 248  440 426 123 200 164
key Right
key Return
for _ in $(seq 1 50); do
  kill -0 "$game_pid" 2> /dev/null || break
  sleep 0.1
done
if kill -0 "$game_pid" 2> /dev/null; then fail "the game did not quit after Quit"; fi
wait "$game_pid" && status=0 || status=$?
game_pid=""
[ "$status" = 0 ] || fail "the game quit with status $status"
grep -q "inkfall stopping" "$work/run.log" || fail "the game did not stop in order"
echo "ok   Quit ended the game (status 0)"
echo "PASS"
