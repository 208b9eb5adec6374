// A flood of strokes in level 1: 2,000 short scribbles attempted one after another (a press at a
// random point above the ground and clear of the HUD, 10 frames of dragging, the release, 2
// frames before the next), with the win switched off. Arg 0 plays it with the level's ink as the
// data gives it (the drawing controller's stroke and point limits); arg 1 lifts the limits to
// their data maximum, as the game was before it had them, and stops after 90 s of wall clock.
// Frame times are reported per block of 100 strokes attempted (median, 95th percentile, worst)
// and for the whole play; the strokes in the level and the frames over 16.7 ms are counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "drawing/draw_line.h"
#include "drawing/line.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "play/basic_mode_gc.h"
#include "play/level_proof.h"

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path scratch() {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() /
           ("inkfall-bench-flood-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(p);
  return p;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, size_t(q * double(v.size())));
  std::nth_element(v.begin(), v.begin() + long(k), v.end());
  return v[k];
}

void BM_StrokeFlood(benchmark::State& state) {
  ink::Log::setEcho(false);
  const bool unlimited = state.range(0) != 0;
  constexpr int kAttempts = 2000, kBlock = 100;
  constexpr double kWallLimit = 90;  // s, for the unlimited play
  auto dir = scratch();
  for (auto _ : state) {
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.dataDir = dir;
    ink::Engine engine(cfg);
    inkfall::LevelRun run(engine, 1);
    if (!run.ok()) {
      state.SkipWithError(run.error().c_str());
      break;
    }
    run.winController()->setEnabled(false);
    engine.run(2);
    auto* draw = engine.scene().findComponent<inkfall::DrawLine>();
    if (unlimited) {
      draw->strokeLimit = inkfall::DrawLine::kMaxStrokeLimit;
      draw->pointLimit = inkfall::DrawLine::kMaxPointLimit;
    }
    std::mt19937 rng(2025);
    std::uniform_real_distribution<float> u(0, 1);
    ink::Input& in = engine.input();
    std::vector<double> all, block;
    std::string blocks;
    int slow = 0;
    auto frame = [&] {
      auto t0 = Clock::now();
      engine.tick();
      double ms = 1000 * std::chrono::duration<double>(Clock::now() - t0).count();
      all.push_back(ms);
      block.push_back(ms);
      if (ms > 1000.0 / 60) ++slow;
    };
    auto t0 = Clock::now();
    int attempted = 0;
    for (; attempted < kAttempts; ++attempted) {
      if (unlimited && std::chrono::duration<double>(Clock::now() - t0).count() > kWallLimit)
        break;
      ink::Vec2 p{-6.5f + 13 * u(rng), -0.5f + 3.5f * u(rng)};
      float angle = 6.2832f * u(rng);
      in.mouseDown(engine.worldToScreen(p));
      frame();
      for (int i = 0; i < 10; ++i) {
        p = p + ink::Vec2{std::cos(angle), std::sin(angle)} * 0.06f;
        in.mouseMove(engine.worldToScreen(p));
        frame();
      }
      in.mouseUp(engine.worldToScreen(p));
      frame();
      frame();
      frame();
      if ((attempted + 1) % kBlock == 0) {
        char line[160];
        std::snprintf(line, sizeof line, "strokes %4d-%4d: median %7.2f ms, p95 %7.2f, worst %8.2f\n",
                      attempted + 1 - kBlock, attempted + 1, percentile(block, 0.5),
                      percentile(block, 0.95), *std::max_element(block.begin(), block.end()));
        blocks += line;
        block.clear();
      }
    }
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(wall);
    std::fprintf(stderr, "%s flood, per block of strokes attempted:\n%s",
                 unlimited ? "unlimited" : "limited", blocks.c_str());
    state.counters["attempted"] = attempted;
    state.counters["strokes_drawn"] = draw->countLine;
    state.counters["points_drawn"] = draw->pointsFinished();
    state.counters["median_ms"] = percentile(all, 0.5);
    state.counters["p95_ms"] = percentile(all, 0.95);
    state.counters["p99_ms"] = percentile(all, 0.99);
    state.counters["worst_ms"] = *std::max_element(all.begin(), all.end());
    state.counters["frames"] = double(all.size());
    state.counters["frames_over_16ms"] = slow;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StrokeFlood)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
