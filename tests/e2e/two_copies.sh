#!/usr/bin/env bash
# Two real copies of the game on one save folder: the first wins level 1 and goes on running;
# a second copy on the same folder is refused with a message naming the first and the folder,
# and changes nothing; a copy on a folder of its own plays as usual at the same time. Once the
# first is killed, the next copy starts on its saves and adds its own win to them.
#   usage: two_copies.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: two_copies.sh <inkfall> <source-dir>}
src=${2:?usage: two_copies.sh <inkfall> <source-dir>}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software INKFALL_DATA="$src/data"
# A copy that is refused, or killed, ends without its normal clean-up.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
first_pid=""
cleanup() {
  if [ -n "$first_pid" ]; then kill -9 "$first_pid" 2> /dev/null || true; wait "$first_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 5 "$f" >&2; }; done
  exit 1
}

# keys DIR KEY...: "KEY=value ..." as the store in DIR holds them (read-only, beside a running copy).
keys() {
  python3 - "$@" << 'PY'
import sqlite3, sys
db = sqlite3.connect("file:%s/prefs.db?mode=ro" % sys.argv[1], uri=True)
rows = dict(db.execute("SELECT key, value FROM prefs").fetchall())
print(" ".join("%s=%s" % (k, rows.get(k, "-")) for k in sys.argv[2:]))
PY
}

# 1. The first copy wins level 1 (200 coins) and keeps running.
"$exe" --headless --level 1 --replay "$src/data/Level/001.json" --frames 100000000 \
  --save-dir "$work/shared" > "$work/first.out" 2>&1 &
first_pid=$!
for _ in $(seq 1 300); do
  [ -f "$work/shared/prefs.db" ] && [ "$(keys "$work/shared" Coin 2> /dev/null)" = "Coin=200" ] && break
  kill -0 "$first_pid" 2> /dev/null || fail "the first copy stopped"
  sleep 0.05
done
[ "$(keys "$work/shared" Coin)" = "Coin=200" ] || fail "the first copy's win is not in its store"
echo "ok   the first copy won level 1 and is still running"

# 2. A second copy on the same folder is refused, says why, and leaves the saves alone.
status=0
"$exe" --headless --level 2 --replay "$src/data/Level/002.json" --save-dir "$work/shared" \
  > "$work/second.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "the second copy exited with $status, expected 1"
grep -q "Another copy of Inkfall (process $first_pid) is already running with the saves in $work/shared" \
  "$work/second.out" || fail "the second copy's message does not name the first copy and the folder"
grep -q "won" "$work/second.out" && fail "the second copy played"
[ "$(keys "$work/shared" Coin M1StarLevel2)" = "Coin=200 M1StarLevel2=-" ] || fail "the second copy changed the saves"
echo "ok   a second copy on the same folder is refused: $(grep -o "Another copy.*" "$work/second.out" | head -c 80)..."

# 3. A copy with a folder of its own plays as usual beside the first.
"$exe" --headless --level 2 --replay "$src/data/Level/002.json" --save-dir "$work/own" \
  > "$work/own.out" 2>&1 || fail "the copy on its own folder exited with $?"
grep -q "replay: level 2 won" "$work/own.out" || fail "the copy on its own folder did not win"
kill -0 "$first_pid" 2> /dev/null || fail "the first copy stopped"
echo "ok   a copy on its own folder plays beside the first"

# 4. The first copy is killed: its lock goes with it, and the next copy builds on its saves.
kill -9 "$first_pid"
wait "$first_pid" 2> /dev/null || true
first_pid=""
"$exe" --headless --level 2 --replay "$src/data/Level/002.json" --save-dir "$work/shared" \
  > "$work/after.out" 2>&1 || fail "the copy after the first was killed exited with $?"
grep -q "replay: level 2 won" "$work/after.out" || fail "the copy after the first did not win"
got=$(keys "$work/shared" M1StarLevel1 M1StarLevel2 Coin)
want_coin=$(python3 -c "import sys; print(200 + {1: 50, 2: 100, 3: 200}[int(sys.argv[1])])" \
  "$(keys "$work/shared" M1StarLevel2 | cut -d= -f2)")
[ "$(keys "$work/shared" M1StarLevel1 Coin)" = "M1StarLevel1=3 Coin=$want_coin" ] ||
  fail "after the first copy: $got, expected the first copy's win kept and Coin=$want_coin"
echo "ok   after the first copy is gone the next one adds its win to the same saves ($got)"
