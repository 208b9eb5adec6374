#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with Debian's clang in build/fuzz and runs each for a
# fixed number of inputs, so the time it takes is bounded:
#   bash scripts/fuzz.sh [RUNS]        RUNS inputs per target (default 2000)
# The corpus starts from files of data/ and grows in build/fuzz/corpus/<target>; a crash is
# written to build/fuzz/crash-* and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-2000}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINKFALL_FUZZ=ON -DINKFALL_TESTS=OFF -DINKFALL_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$jobs"

seed() {
  local target=$1
  shift
  mkdir -p "build/fuzz/corpus/$target"
  cp "$@" "build/fuzz/corpus/$target/"
}
seed templates data/Line/0.json data/Shared/Box.json data/Shared/Goal.json \
  data/Shared/Camera.json data/Level/001.json data/Scenes/Test1.json
seed replay data/Level/001.json data/Level/002.json
seed remote_settings data/remote_config.json

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
status=0
for target in templates replay remote_settings; do
  echo "fuzz_$target: $runs inputs"
  log=build/fuzz/fuzz_$target.log
  if ! (cd build/fuzz && "./fuzz_$target" -runs="$runs" -dict=../../fuzz/json.dict -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 "corpus/$target" >"fuzz_$target.log" 2>&1); then
    # libFuzzer has written the input that failed to build/fuzz/crash-* (or leak-, timeout-,
    # oom-); the report is at the end of the log.
    tail -n 40 "$log"
    echo "fuzz_$target found a fault: see $log and build/fuzz/"
    status=1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
done
exit $status
