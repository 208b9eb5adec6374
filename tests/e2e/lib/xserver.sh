# Shared by the tests that drive the real window under a private X server (Xvfb). Source it
# right after `set -euo pipefail`; it gives the script:
#   work                    a temporary folder, removed at exit
#   game_pid                set it to the game's pid: the game is killed at exit if still running
#   need TOOL...            stops with FAIL when a tool is missing (scripts/setup.sh installs them)
#   start_xvfb WxHxD [ARG]  starts Xvfb on a display it picks itself and exports DISPLAY
#   fail MESSAGE            FAIL with the message, the last screenshot kept and the game log's
#                           tail (a script may define its own after sourcing this)
#   shoot                   a screenshot of the whole display to $work/shot.png
#   pixel X Y               "R G B" of the last screenshot
#   near X Y R G B          the pixel is within 24 per channel of (R, G, B)
#   screen NAME S X Y R G B [X Y R G B ...]
#                           waits up to S seconds until every listed pixel matches

# The window system's libraries keep a few allocations to the end of the process that
# LeakSanitizer cannot name; our own leaks are the unit tests' business.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
e2e_name=$(basename "$0" .sh)
e2e_cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2> /dev/null || true; wait "$game_pid" 2> /dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null || true; wait "$xvfb_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap e2e_cleanup EXIT

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
  done
}

fail() {
  echo "FAIL: $*" >&2
  local keep="${TMPDIR:-/tmp}/inkfall-e2e-${e2e_name//_/-}-failed.png"
  [ -s "$work/shot.png" ] && cp "$work/shot.png" "$keep" 2> /dev/null && echo "last screenshot kept as $keep" >&2
  if [ -s "$work/run.log" ]; then
    echo "--- game log" >&2
    tail -n 30 "$work/run.log" >&2 || true
  fi
  exit 1
}

# Xvfb picks a free display number itself and writes it to fd 3 when it is ready, so two runs
# at the same time can never share a display.
start_xvfb() {
  local screen=$1
  shift
  Xvfb -displayfd 3 -screen 0 "$screen" "$@" -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2> /dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb stopped"; }
    sleep 0.1
  done
  local display
  display=$(head -n 1 "$work/display" 2> /dev/null || true)
  [ -n "$display" ] && [ -S "/tmp/.X11-unix/X$display" ] || fail "Xvfb did not open a display"
  export DISPLAY=":$display"
}

convert_bin=/usr/bin/convert
[ -x "$convert_bin" ] || convert_bin=$(command -v convert || echo convert)

shoot() { import -window root "$work/shot.png"; }
pixel() {
  "$convert_bin" "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 |
    sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/'
}
near() {
  local got
  got=$(pixel "$1" "$2")
  python3 - "$got" "$3" "$4" "$5" << 'PY'
import sys
got = [int(v) for v in sys.argv[1].split()]
want = [int(v) for v in sys.argv[2:5]]
sys.exit(0 if all(abs(a - b) <= 24 for a, b in zip(got, want)) else 1)
PY
}
screen() {
  local name=$1 seconds=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  while :; do
    if [ -n "$game_pid" ]; then
      kill -0 "$game_pid" 2> /dev/null || fail "the game stopped while waiting for: $name"
    fi
    shoot
    local all=1 args=("$@") i
    for ((i = 0; i < ${#args[@]}; i += 5)); do
      near "${args[i]}" "${args[i + 1]}" "${args[i + 2]}" "${args[i + 3]}" "${args[i + 4]}" || { all=0; break; }
    done
    if [ $all = 1 ]; then
      echo "ok   $name"
      return 0
    fi
    [ $SECONDS -lt $deadline ] || {
      for ((i = 0; i < ${#args[@]}; i += 5)); do
        echo "  at (${args[i]}, ${args[i + 1]}): rgb($(pixel "${args[i]}" "${args[i + 1]}")), expected about rgb(${args[i + 2]}, ${args[i + 3]}, ${args[i + 4]})" >&2
      done
      fail "not showing: $name"
    }
    sleep 0.2
  done
}
