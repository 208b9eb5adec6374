#!/usr/bin/env bash
# Sets up, builds and starts the game. Extra arguments go to the game (see `--help`).
set -euo pipefail
cd "$(dirname "$0")/.."

# The game's window needs a display; say so now rather than after a build. Help, the version,
# --headless runs and commands (verify-levels, ...) need none, nor does an SDL video driver
# chosen by hand.
needs_display=1
for arg in "$@"; do
  case "$arg" in
    --headless | -h | --help | -V | --version) needs_display=0 ;;
  esac
done
if [ $# -gt 0 ] && [ "${1:0:1}" != "-" ]; then needs_display=0; fi  # a command comes first
if [ $needs_display = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
  [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "inkfall: no display: DISPLAY and WAYLAND_DISPLAY are not set; to run without a window, add --headless (and --frames N to stop after N frames)" >&2
  exit 1
fi

bash scripts/setup.sh
cmake -S . -B build/game -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINKFALL_TESTS=OFF -DINKFALL_BENCH=OFF
cmake --build build/game -j"$(nproc)" --target inkfall
exec ./build/game/inkfall "$@"
