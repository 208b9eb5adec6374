// Level costs: opening a level (the play scene builds Level/001 from its template), and proving
// the basic levels 1-15 headless (solution run plus 15 s without strokes each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/templates.h"
#include "play/level_proof.h"

namespace {

std::filesystem::path scratch() {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() /
           ("inkfall-bench-levels-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(p);
  return p;
}

// Opening level 1 in a running game: the template is cached after the first load, as it is
// when the player restarts a level.
void BM_OpenLevel001(benchmark::State& state) {
  ink::Log::setEcho(false);
  auto dir = scratch();
  ink::Engine::Config cfg;
  cfg.headless = true;
  cfg.dataDir = dir;
  ink::Engine engine(cfg);
  for (auto _ : state) {
    inkfall::LevelRun run(engine, 1);
    if (!run.ok()) state.SkipWithError(run.error().c_str());
    benchmark::DoNotOptimize(run.hud());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenLevel001)->Unit(benchmark::kMillisecond);

// Reading and checking Level/001 and everything it includes, from the files.
void BM_LoadLevel001Template(benchmark::State& state) {
  ink::Log::setEcho(false);
  for (auto _ : state) {
    ink::Templates t(ink::defaultResourceDir());
    std::string err;
    ink::Prefab p = t.load("Level/001", &err);
    if (!p) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_LoadLevel001Template)->Unit(benchmark::kMillisecond);

// The whole proof of levels 1-15, as `inkfall verify-levels 1 15` runs it.
void BM_VerifyLevels1To15(benchmark::State& state) {
  ink::Log::setEcho(false);
  int failed = 0;
  for (auto _ : state) {
    for (int level = 1; level <= 15; ++level)
      if (!inkfall::proveLevel(level).passed) ++failed;
  }
  state.counters["failed"] = failed;
}
BENCHMARK(BM_VerifyLevels1To15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
