#!/usr/bin/env bash
# Start-up failures are never silent. Without a display the game (and scripts/play.sh, before
# it builds anything) exits 1 with one line that says so and how to run without a window; a
# display that does not answer is said the same way; --headless still runs. scripts/setup.sh,
# missing a package with neither root nor sudo, says to run as root or install sudo.
#   usage: no_display.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: no_display.sh <inkfall> <source-dir>}
src=${2:?usage: no_display.sh <inkfall> <source-dir>}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.err; do [ -e "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  exit 1
}
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy)

# expect_one_line NAME STATUS TEXT...: the last run (its status in $rc, stderr in NAME.err)
# ended with STATUS and printed exactly one line on stderr holding every TEXT.
expect_one_line() {
  local name=$1 status=$2
  shift 2
  [ "$rc" = "$status" ] || fail "$name: exit status $rc, expected $status"
  [ "$(wc -l < "$work/$name.err")" = 1 ] || fail "$name: not one line on stderr"
  for text in "$@"; do grep -qF -- "$text" "$work/$name.err" || fail "$name: the line does not say \"$text\""; done
}
run() {
  local name=$1
  shift
  set +e
  "$@" > "$work/$name.out" 2> "$work/$name.err"
  rc=$?
  set -e
}

run game "${no_display[@]}" "$exe" --save-dir "$work/saves" --frames 5
expect_one_line game 1 "no display" "DISPLAY and WAYLAND_DISPLAY are not set" "add --headless"
[ ! -s "$work/game.out" ] || fail "game: wrote to stdout"
echo "ok   no display: $(cat "$work/game.err")"

n=4747
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
run silent env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$n" SDL_AUDIODRIVER=dummy "$exe" --save-dir "$work/saves" --frames 5
expect_one_line silent 1 "cannot reach the display (DISPLAY=:$n)" "add --headless"
echo "ok   a display that does not answer: $(cat "$work/silent.err")"

run headless "${no_display[@]}" "$exe" --headless --save-dir "$work/saves" --frames 5
[ "$rc" = 0 ] || fail "headless: exit status $rc without a display"
echo "ok   --headless needs no display"

# play.sh says the same line, before setting up or building anything.
run play "${no_display[@]}" bash "$src/scripts/play.sh" --level 1
expect_one_line play 1 "$(cat "$work/game.err")"
echo "ok   scripts/play.sh says the same before it builds"

# setup.sh as a user without sudo, with a package missing: a PATH of stand-ins where
# dpkg-query finds nothing installed and id says uid 1000.
mkdir "$work/bin"
printf '#!/bin/sh\necho 1000\n' > "$work/bin/id"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
chmod +x "$work/bin/id" "$work/bin/dpkg-query"
ln -s "$(command -v grep)" "$work/bin/grep"
run setup env -i PATH="$work/bin" "$(command -v bash)" "$src/scripts/setup.sh"
[ "$rc" = 1 ] || fail "setup: exit status $rc, expected 1"
grep -qxF "setup: run as root or install sudo" "$work/setup.err" || fail "setup: does not say to run as root or install sudo"
grep -qF "python3" "$work/setup.err" || fail "setup: does not list python3 among the packages"
echo "ok   scripts/setup.sh without root or sudo: $(tail -n 1 "$work/setup.err")"
echo "PASS"
