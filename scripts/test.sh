#!/usr/bin/env bash
# Sets up, builds and runs every test headless (no display, no sound card needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
jobs=$(nproc)
# INKFALL_TEST_LABELS picks tests by label (a regular expression over unit, services, levels,
# window, build); every test runs when it is unset.
labels=()
[ -n "${INKFALL_TEST_LABELS:-}" ] && labels=(-L "$INKFALL_TEST_LABELS")
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs" --timeout 600 "${labels[@]}"
if [ "${INKFALL_SKIP_SANITIZERS:-0}" != 1 ]; then
  # The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
  export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DINKFALL_SANITIZE=ON -DINKFALL_BENCH=OFF
  cmake --build build/asan -j"$jobs"
  ctest --test-dir build/asan --output-on-failure -j"$jobs" --timeout 900 "${labels[@]}"
fi
if [ "${INKFALL_SKIP_FUZZ:-0}" != 1 ]; then
  # The readers of outside input under libFuzzer, a fixed number of inputs each (bash
  # scripts/fuzz.sh RUNS for a longer run).
  bash scripts/fuzz.sh 5000
fi
