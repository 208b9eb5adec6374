// The difficulty probe: candidates simulated per second on one core, and the wall time of the
// probe a level designer runs before shipping (levels 1-15, 200 candidates each, 2 threads).
#include <benchmark/benchmark.h>

#include "platform/base/log.h"
#include "play/level_probe.h"

namespace {

// One thread, 20 candidates of each of levels 1-15: the rate per core.
void BM_ProbeCandidatesOneThread(benchmark::State& state) {
  ink::Log::setEcho(false);
  inkfall::ProbeOptions o;
  o.candidates = 20;
  o.threads = 1;
  long candidates = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    auto probes = inkfall::probeLevels(1, 15, o);
    for (auto& p : probes) {
      if (!p.error.empty()) state.SkipWithError(p.error.c_str());
      candidates += p.tried;
      frames += p.frames;
    }
  }
  state.counters["candidates/s"] =
      benchmark::Counter(double(candidates), benchmark::Counter::kIsRate);
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProbeCandidatesOneThread)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Levels 1-15 with 200 candidates each on 2 threads, as `inkfall probe-levels 1 15 --threads 2`.
void BM_Probe15LevelsTwoThreads(benchmark::State& state) {
  ink::Log::setEcho(false);
  inkfall::ProbeOptions o;
  o.candidates = 200;
  o.threads = 2;
  long candidates = 0;
  for (auto _ : state) {
    auto probes = inkfall::probeLevels(1, 15, o);
    for (auto& p : probes) candidates += p.tried;
  }
  state.counters["candidates/s"] =
      benchmark::Counter(double(candidates), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Probe15LevelsTwoThreads)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
