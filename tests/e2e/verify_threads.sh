#!/usr/bin/env bash
# verify-levels proves levels side by side on several threads: the table must be the same, in
# level order, whatever the number of threads, and bad arguments are refused with status 2.
#   usage: verify_threads.sh <path-to-inkfall> <source-dir>
set -euo pipefail

exe=${1:?usage: verify_threads.sh <inkfall> <source-dir>}
src=${2:?usage: verify_threads.sh <inkfall> <source-dir>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software INKFALL_DATA="$src/data"

"$exe" verify-levels 1 6 --threads 1 > "$work/one.txt" 2> "$work/one.log" || fail "1-6 on one thread: $(cat "$work/one.log")"
"$exe" verify-levels --threads 3 1 6 > "$work/three.txt" 2> "$work/three.log" || fail "1-6 on three threads: $(cat "$work/three.log")"
cmp -s "$work/one.txt" "$work/three.txt" || { diff "$work/one.txt" "$work/three.txt" >&2; fail "the tables differ"; }
levels=$(tail -n +2 "$work/three.txt" | awk '{print $1}' | tr '\n' ' ')
[ "$levels" = "1 2 3 4 5 6 " ] || fail "rows not in level order: $levels"
[ "$(grep -c ' pass$' "$work/three.txt")" = 6 ] || fail "not every row passed: $(cat "$work/three.txt")"
grep -q "6 of 6 levels passed in .* on 3 threads" "$work/three.log" || fail "no summary: $(cat "$work/three.log")"

while IFS='|' read -r args says; do
  status=0
  # shellcheck disable=SC2086
  "$exe" verify-levels $args > "$work/out.txt" 2> "$work/err.txt" || status=$?
  [ "$status" = 2 ] || fail "verify-levels $args: status $status, not 2"
  grep -qF -- "$says" "$work/err.txt" || fail "verify-levels $args: $(cat "$work/err.txt")"
done <<'CASES'
1 2 3|expects at most FIRST and LAST
1 --threads|--threads expects a value
1 --threads 0|--threads
5 4|LAST (4) is before FIRST (5)
CASES
echo "ok: the same table on one and three threads"
