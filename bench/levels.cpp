// Level costs: opening a level (the play scene builds Level/001 from its template), proving the
// basic levels 1-15 headless (solution run plus 15 s without strokes each), and a long scripted
// play of level 1: 200 strokes of about 100 points each drawn with the pen, the way a player who
// keeps scribbling piles them up (goals: the whole play within 60 s of wall clock, peak memory
// within 80 MB).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "drawing/draw_line.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/templates.h"
#include "platform/physics/physics.h"
#include "play/basic_mode_gc.h"
#include "play/level_proof.h"
#include "save/keys.h"
#include "support/scribble.h"

namespace {

// The first level a process opens (goal: 15 ms): the play scene and Level/001 read from their
// files, every component made and started, the sounds the level names looked up. Registered
// first, so it runs before anything else in this process has warmed a cache; the engine itself
// is made before the clock starts.
void BM_FirstLevelLoad(benchmark::State& state) {
  ink::Log::setEcho(false);
  auto dir = bench::scratchDir("levels");
  for (auto _ : state) {
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.dataDir = dir;
    ink::Engine engine(cfg);
    auto t0 = std::chrono::steady_clock::now();
    inkfall::LevelRun run(engine, 1);
    engine.tick();  // its first frame: every component starts
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!run.ok()) state.SkipWithError(run.error().c_str());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FirstLevelLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same first level load as a run of the game meets it: the game reads the level the menus
// lead to on a thread of its own from its start (Templates::prefetch), the home screen shows for
// half a second (30 frames at 60 a second: no player reaches a level sooner), then the level
// opens.
void BM_FirstLevelLoadFromTheMenus(benchmark::State& state) {
  ink::Log::setEcho(false);
  auto dir = bench::scratchDir("levels");
  for (auto _ : state) {
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.dataDir = dir;
    ink::Engine engine(cfg);
    engine.templates().prefetch({inkfall::levels::levelTemplate(1)});
    const ink::SceneInfo* home = engine.sceneInfo("Home");
    if (!home || !engine.openScene(*home)) {
      state.SkipWithError("the Home scene did not open");
      break;
    }
    for (int i = 0; i < 30; ++i) {  // at 60 frames a second, as the window runs them
      engine.tick();
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    auto t0 = std::chrono::steady_clock::now();
    inkfall::LevelRun run(engine, 1);
    engine.tick();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!run.ok()) state.SkipWithError(run.error().c_str());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FirstLevelLoadFromTheMenus)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Opening level 1 in a running game: the template is cached after the first load, as it is
// when the player restarts a level.
void BM_OpenLevel001(benchmark::State& state) {
  ink::Log::setEcho(false);
  auto dir = bench::scratchDir("levels");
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

// Resident memory of this process, kB: now ("VmRSS") or at its peak ("VmHWM").
long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field) + 1));
  return -1;
}
// Starts the peak ("VmHWM") again from the current resident size.
void resetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Level 1 with its win switched off, and N strokes drawn one after another: each a press at a
// random point above the ground and clear of the HUD's buttons, 100 frames of dragging (0.06
// units a frame, nearly straight, turning back at the view's edges), the release, and 10 frames
// before the next one: 368 s of game time for 200 strokes. Timed: the whole play. Memory: the
// peak during the play and the resident size at its end; the pile's Box2D contacts at the end.
void BM_ScriptedPlay(benchmark::State& state) {
  ink::Log::setEcho(false);
  const int strokes = int(state.range(0));
  auto dir = bench::scratchDir("levels");
  for (auto _ : state) {
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.dataDir = dir;
    ink::Engine engine(cfg);
    inkfall::LevelRun run(engine, 1);
    if (!bench::startEndlessPlay(run, engine, state)) break;
    long noneKb = statusKb("VmRSS:");
    resetPeakRss();
    std::mt19937 rng(2024);
    double worst = 0;
    int slow = 0;
    auto frame = [&] {
      auto t0 = std::chrono::steady_clock::now();
      engine.tick();
      double ms =
          1000 * std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      worst = std::max(worst, ms);
      if (ms > 1000.0 / 60) ++slow;
    };
    auto t0 = std::chrono::steady_clock::now();
    double clock0 = engine.time().clock;
    for (int s = 0; s < strokes; ++s) {
      bench::scribble(engine, rng, 100, 0.01f, frame);
      frame();
      for (int i = 0; i < 10; ++i) frame();
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(wall);
    int kept = 0;
    for (auto* l : engine.scene().findComponents<inkfall::Line>())
      if (l->gameObject().transform().position().y > -20) ++kept;
    state.counters["wall_s"] = wall;
    state.counters["game_s"] = engine.time().clock - clock0;
    state.counters["peak_rss_mb"] = double(statusKb("VmHWM:")) / 1024;
    state.counters["end_rss_mb"] = double(statusKb("VmRSS:")) / 1024;
    state.counters["rss_without_strokes_mb"] = double(noneKb) / 1024;
    state.counters["worst_frame_ms"] = worst;
    state.counters["frames_over_16ms"] = slow;
    state.counters["strokes_in_level"] = kept;
    b2World* world = engine.scene().system<ink::PhysicsWorld>().raw();
    int touching = 0;
    for (b2Contact* c = world->GetContactList(); c; c = c->GetNext()) touching += c->IsTouching();
    state.counters["contacts"] = world->GetContactCount();
    state.counters["touching"] = touching;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ScriptedPlay)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
