// Floods of strokes in level 1, with the win switched off. BM_StrokeFlood: scribbles drawn one
// after another (a press at a random point above the ground and clear of the HUD, arg 1 frames
// of dragging at 0.06 units a frame, the release, 3 frames before the next): 2,000 attempted
// with 10-frame strokes, 300 (600 without the limits) with 100-frame ones (as long as the
// scripted play of bench/levels.cpp). INKFALL_BENCH_POINT_LIMIT tries another point limit. Arg 0 =
// 0 plays with the level's ink as the data gives it (the drawing controller's stroke and point
// limits); 1 lifts both limits to their data maximum, as the game was before it had them, and stops
// after 240 s of wall clock. Frame times are printed per block of 100 strokes attempted (median,
// 95th percentile, worst) and counted for the whole play. Then 600 frames with nobody drawing are
// timed: the level as the flood left it, every stroke a dynamic body (idle_*). Arg 2 = 1 draws
// every frame too, by the software renderer into a 1280 x 720 frame, as the game's window does.
// BM_LongStroke: one stroke drawn without lifting, a point a frame on a zigzag across the view,
// until the ink stops it (arg 0) or for 60,000 points (arg 1, no limits); timed: the frame after
// the release, when the stroke gets its physics, and the worst of the 300 frames that follow.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "drawing/draw_line.h"
#include "drawing/line.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/render/render_sdl.h"
#include "play/basic_mode_gc.h"
#include "play/level_proof.h"
#include "support/scribble.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, size_t(q * double(v.size())));
  std::nth_element(v.begin(), v.begin() + long(k), v.end());
  return v[k];
}

void BM_StrokeFlood(benchmark::State& state) {
  ink::Log::setEcho(false);
  const bool unlimited = state.range(0) != 0;
  const int dragFrames = int(state.range(1));
  const bool rendered = state.range(2) != 0;
  const int kAttempts = dragFrames > 10 ? (unlimited ? 600 : 300) : 2000;
  constexpr int kBlock = 100;
  constexpr double kWallLimit = 240;  // s, for the unlimited play
  auto dir = bench::scratchDir("flood");
  for (auto _ : state) {
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.dataDir = dir;
    ink::Engine engine(cfg);
    if (rendered) engine.setRenderer(ink::SdlRenderer::offscreen({1280, 720}));
    inkfall::LevelRun run(engine, 1);
    if (!bench::startEndlessPlay(run, engine, state)) break;
    auto* draw = engine.scene().findComponent<inkfall::DrawLine>();
    if (unlimited) {
      draw->strokeLimit = inkfall::DrawLine::kMaxStrokeLimit;
      draw->pointLimit = inkfall::DrawLine::kMaxPointLimit;
    }
    if (const char* points = std::getenv("INKFALL_BENCH_POINT_LIMIT"))
      draw->pointLimit = std::atoi(points);
    std::mt19937 rng(2025);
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
      if (unlimited && std::chrono::duration<double>(Clock::now() - t0).count() > kWallLimit) break;
      bench::scribble(engine, rng, dragFrames, 0, frame);
      frame();
      frame();
      frame();
      if ((attempted + 1) % kBlock == 0) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "strokes %4d-%4d: median %7.2f ms, p95 %7.2f, worst %8.2f\n",
                      attempted + 1 - kBlock, attempted + 1, percentile(block, 0.5),
                      percentile(block, 0.95), *std::max_element(block.begin(), block.end()));
        blocks += line;
        block.clear();
      }
    }
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(wall);
    // The level as the flood left it, with nobody drawing: every stroke is a dynamic body.
    std::vector<double> idle;
    for (int i = 0; i < 600; ++i) {
      auto t1 = Clock::now();
      engine.tick();
      idle.push_back(1000 * std::chrono::duration<double>(Clock::now() - t1).count());
    }
    state.counters["idle_median_ms"] = percentile(idle, 0.5);
    state.counters["idle_p95_ms"] = percentile(idle, 0.95);
    state.counters["idle_worst_ms"] = *std::max_element(idle.begin(), idle.end());
    std::fprintf(stderr, "%s flood of %d-frame strokes%s, per block of strokes attempted:\n%s",
                 unlimited ? "unlimited" : "limited", dragFrames, rendered ? ", rendered" : "",
                 blocks.c_str());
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
    ->ArgsProduct({{0, 1}, {10, 100}, {0}})
    ->Args({0, 10, 1})
    ->Args({1, 10, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_LongStroke(benchmark::State& state) {
  ink::Log::setEcho(false);
  const bool unlimited = state.range(0) != 0;
  constexpr int kUnlimitedPoints = 60000;
  auto dir = bench::scratchDir("flood");
  for (auto _ : state) {
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.dataDir = dir;
    ink::Engine engine(cfg);
    inkfall::LevelRun run(engine, 1);
    if (!bench::startEndlessPlay(run, engine, state)) break;
    auto* draw = engine.scene().findComponent<inkfall::DrawLine>();
    if (unlimited) draw->pointLimit = inkfall::DrawLine::kMaxPointLimit;
    ink::Input& in = engine.input();
    // Rows 0.25 apart between y -0.5 and 3.5, back and forth, a point every 0.06.
    auto at = [](int step) {
      float t = 0.06f * float(step);
      float x = std::fmod(t, 13.f);
      int row = int(t / 13.f);
      return ink::Vec2{row % 2 ? 6.5f - x : x - 6.5f, 3.5f - 0.25f * float(row % 16)};
    };
    int step = 0;
    in.mouseDown(engine.worldToScreen(at(step++)));
    engine.tick();
    double drawWorst = 0;
    const int stopAt = unlimited ? kUnlimitedPoints : draw->pointLimit;
    int last = -1, still = 0;
    while (draw->line.get() && step < 4 * kUnlimitedPoints) {
      in.mouseMove(engine.worldToScreen(at(step++)));
      auto t0 = Clock::now();
      engine.tick();
      drawWorst = std::max(drawWorst, std::chrono::duration<double>(Clock::now() - t0).count());
      int n = draw->line->pointsCount;
      still = n == last ? still + 1 : 0;
      last = n;
      if (n >= stopAt || still > 60) break;  // the ink stopped it, or the pen is stuck
    }
    int points = draw->line.get() ? draw->line->pointsCount : -1;
    in.mouseUp(engine.worldToScreen(at(step)));
    engine.tick();  // the release
    auto t0 = Clock::now();
    engine.tick();  // the stroke's first step with physics
    double first = std::chrono::duration<double>(Clock::now() - t0).count();
    double worst = 0;
    for (int i = 0; i < 300; ++i) {
      auto t1 = Clock::now();
      engine.tick();
      worst = std::max(worst, std::chrono::duration<double>(Clock::now() - t1).count());
    }
    state.SetIterationTime(first);
    state.counters["points"] = points;
    state.counters["drawing_worst_ms"] = 1000 * drawWorst;
    state.counters["first_physics_frame_ms"] = 1000 * first;
    state.counters["worst_after_ms"] = 1000 * worst;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LongStroke)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
