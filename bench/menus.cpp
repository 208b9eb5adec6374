// Menu timings a player feels: a cold start up to the first drawn frame of the home screen, and
// the switch from the home screen to a level selection (and back) until the new screen's first
// frame is drawn. Frames are drawn into a 1280 × 720 offscreen frame by the software renderer,
// as in the window.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/render_sdl.h"

namespace {

std::filesystem::path freshDir() {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() /
           ("inkfall-bench-menus-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(p);
  return p;
}

std::unique_ptr<ink::Engine> makeEngine(const std::filesystem::path& dataDir, bool draw) {
  ink::Engine::Config cfg;
  cfg.headless = true;
  cfg.dataDir = dataDir;
  auto engine = std::make_unique<ink::Engine>(cfg);
  if (draw) {
    std::string err;
    auto r = ink::SdlRenderer::offscreen({1280, 720}, &err);
    if (r) engine->setRenderer(std::move(r));
  }
  return engine;
}

// From nothing (a new engine over an empty save directory) to the home screen's first frame:
// the preferences store opens, the scene file is read and built, every component starts and the
// frame is drawn.
void BM_ColdStartToHomeFirstFrame(benchmark::State& state) {
  ink::Log::setEcho(false);
  bool draw = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::path dir = freshDir();
    state.ResumeTiming();
    {
      auto engine = makeEngine(dir, draw);
      const ink::SceneInfo* home = engine->sceneInfo("Home");
      if (!home || !engine->openScene(*home)) {
        state.SkipWithError("the Home scene did not open");
        break;
      }
      engine->tick();
      benchmark::DoNotOptimize(engine->scene().roots().size());
      state.PauseTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.ResumeTiming();
  }
  state.SetLabel(draw ? "with the first frame drawn" : "no drawing");
}
BENCHMARK(BM_ColdStartToHomeFirstFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Frames from asking for a scene by name until its first frame is drawn, measured per switch
// (home → selection, selection → home alternate). A background load takes effect at the end of
// the frame after the request, so each switch runs at least two frames.
void BM_SceneSwitchHomeAndSelection(benchmark::State& state) {
  ink::Log::setEcho(false);
  static const char* kSelections[] = {"Basic Mode", "Collect Wood", "Water Mode", "Space Mode"};
  const char* selection = kSelections[state.range(0)];
  std::filesystem::path dir = freshDir();
  {
    auto engine = makeEngine(dir, true);
    engine->openScene(*engine->sceneInfo("Home"));
    engine->run(3);
    bool toSelection = true;
    int64_t frames = 0;
    for (auto _ : state) {
      std::string target = toSelection ? selection : "Home";
      engine->loadScene(target);
      while (engine->scene().name() != target) {
        engine->tick();
        ++frames;
      }
      engine->tick();  // the new screen's first frame (its components start)
      ++frames;
      toSelection = !toSelection;
    }
    state.counters["frames_per_switch"] =
        benchmark::Counter(double(frames) / double(state.iterations()));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.SetLabel(std::string("Home <-> ") + selection);
}
BENCHMARK(BM_SceneSwitchHomeAndSelection)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// One frame of a menu screen at rest (the pager settled), drawn: what the screen costs at 60
// frames per second.
void BM_MenuFrame(benchmark::State& state) {
  ink::Log::setEcho(false);
  static const char* kScenes[] = {"Start", "Home", "Basic Mode", "Water Mode", "Pen Shop"};
  const char* name = kScenes[state.range(0)];
  std::filesystem::path dir = freshDir();
  {
    auto engine = makeEngine(dir, true);
    engine->openScene(*engine->sceneInfo(name));
    engine->run(200);
    for (auto _ : state) engine->tick();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.SetLabel(name);
}
BENCHMARK(BM_MenuFrame)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
