#!/usr/bin/env bash
# Sets up, builds and starts the game. Extra arguments go to the game (see `--help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/game -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINKFALL_TESTS=OFF -DINKFALL_BENCH=OFF
cmake --build build/game -j"$(nproc)" --target inkfall
exec ./build/game/inkfall "$@"
