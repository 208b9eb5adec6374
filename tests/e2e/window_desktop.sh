#!/usr/bin/env bash
# The window on a desktop (Xvfb), started as a player would, with no SDL driver chosen by hand:
# its class is the menu entry's name, so the desktop ties the window to the entry, and the
# window carries the game's icon (its box, star and paper where the drawing has them).
#   usage: window_desktop.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: window_desktop.sh <inkfall> <source-dir>}
src=${2:?usage: window_desktop.sh <inkfall> <source-dir>}
. "$(dirname "$0")/lib/xserver.sh"
need Xvfb xdotool xprop python3
start_xvfb 1280x720x24

env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
  INKFALL_DATA="$src/data" "$exe" --save-dir "$work/saves" > "$work/run.log" 2>&1 &
game_pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Inkfall' | head -1) || true
[ -n "$wid" ] || fail "the game window did not appear"

class=$(xprop -id "$wid" WM_CLASS)
[[ "$class" == *'"org.inkfall.Inkfall", "org.inkfall.Inkfall"'* ]] || fail "the window's class is not the menu entry's: $class"
echo "ok   window class: $class"

xprop -id "$wid" -notype -f _NET_WM_ICON 32c _NET_WM_ICON > "$work/icon.txt"
python3 - "$work/icon.txt" << 'PY' || fail "the window's icon is not the game's"
import sys
text = open(sys.argv[1]).read()
if "=" not in text:
    sys.exit("no _NET_WM_ICON: " + text.strip())
v = [int(x) for x in text.split("=", 1)[1].replace(",", " ").split()]
w, h = v[0], v[1]
if (w, h) != (128, 128):
    sys.exit("icon is %dx%d, expected 128x128" % (w, h))
def argb(x, y):
    p = v[2 + y * w + x]
    return (p >> 24) & 255, (p >> 16) & 255, (p >> 8) & 255, p & 255
# Where data/icon.svg (256 x 256) puts its parts, at half size.
checks = {
    "the box (orange)": ((55, 81), (255, 0xf4, 0xa2, 0x59)),
    "the star (gold)": ((33, 32), (255, 0xf7, 0xc9, 0x48)),
    "the paper": ((100, 48), (255, 0xf6, 0xf1, 0xe6)),
    "outside the rounded corner (clear)": ((1, 1), (0, None, None, None)),
}
bad = []
for name, ((x, y), want) in checks.items():
    got = argb(x, y)
    if any(wv is not None and abs(g - wv) > 24 for g, wv in zip(got, want)):
        bad.append("%s at (%d, %d): argb%s, expected about %s" % (name, x, y, got, want))
    else:
        print("ok   icon: %s at (%d, %d)" % (name, x, y))
if bad:
    sys.exit("; ".join(bad))
PY
grep -qF "renderer:" "$work/run.log" || fail "the game did not open its renderer on the display"
echo "PASS"
