// Drawing costs: accepting a point at stroke lengths 10, 100 and 1000 (the 1000th should cost
// no more than 1.5 × the 10th), a whole drawing frame at those lengths, the picture rebuild of
// a growing stroke, and the hitch when a finished stroke releases a level full of strokes
// (every body back to dynamic): the release frame should stay within one frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "drawing/draw_line.h"
#include "drawing/line.h"
#include "platform/base/log.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/templates.h"
#include "platform/physics/physics.h"
#include "platform/store/prefs.h"
#include "play/ui_control.h"

namespace {

using ink::Vec2;
using inkfall::DrawLine;
using inkfall::Line;
using inkfall::UIControl;
using Clock = std::chrono::steady_clock;

constexpr const char* kStroke = R"({"root": {"name": "Line Bench", "components": [
  {"type": "LineRenderer"},
  {"type": "Rigidbody2D", "bodyType": "dynamic"},
  {"type": "EdgeCollider2D", "points": [[0, 0], [0.02, 0]], "edgeRadius": 0.05},
  {"type": "Line", "lineRenderer": ".", "rb": ".", "edge": "."}]}})";

// A resource directory holding the stroke template "Line/0", removed at exit.
const std::filesystem::path& resources() {
  static struct Dir {
    std::filesystem::path path;
    Dir() {
      std::random_device rd;
      path = std::filesystem::temp_directory_path() / ("inkfall-bench-" + std::to_string(rd()));
      std::filesystem::create_directories(path / "Line");
      std::ofstream(path / "Line" / "0.json") << kStroke;
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } dir;
  return dir.path;
}

std::unique_ptr<ink::Engine> makeEngine() {
  ink::Log::setEcho(false);
  ink::Engine::Config cfg;
  cfg.resourceDir = resources();
  return std::make_unique<ink::Engine>(cfg);
}

Line* newStroke(ink::Engine& engine, float minDistance = 0.05f) {
  ink::Prefab prefab = engine.templates().load("Line/0");
  Line* line = engine.templates().instantiate(*prefab, engine.scene())->getComponent<Line>();
  line->UsePhysics(false);
  line->SetPointMinDistance(minDistance);
  line->SetLineWidth(0.1f);
  return line;
}

// Points 0.06 apart along a gentle wave: every 9th point gets a circle (more than 0.5 from the
// last one), so a batch of 18 points holds exactly two circles at any length.
Vec2 wavePoint(int i) { return {0.06f * float(i), 0.2f * std::sin(0.05f * float(i))}; }
constexpr int kBatch = 18;

// Line::AddPoint alone (renderer positions, edge points, circles), per accepted point.
void BM_AddPoint(benchmark::State& state) {
  auto engine = makeEngine();
  engine->run(1);
  const int length = int(state.range(0));
  for (auto _ : state) {
    Line* line = newStroke(*engine, 0.01f);
    for (int i = 0; i < length; ++i) line->AddPoint(wavePoint(i));
    auto t0 = Clock::now();
    for (int i = length; i < length + kBatch; ++i) line->AddPoint(wavePoint(i));
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / kBatch);
    engine->scene().destroy(&line->gameObject());
    engine->tick();
  }
}
BENCHMARK(BM_AddPoint)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kNanosecond);

// The stroke's picture is rebuilt (in local units) when it changes; once per drawn frame.
void BM_PictureRebuild(benchmark::State& state) {
  auto engine = makeEngine();
  engine->run(1);
  const int length = int(state.range(0));
  Line* line = newStroke(*engine, 0.01f);
  for (int i = 0; i < length; ++i) line->AddPoint(wavePoint(i));
  for (auto _ : state) {
    line->lineRenderer->markDirty();
    benchmark::DoNotOptimize(line->lineRenderer->localVertices().size());
  }
}
BENCHMARK(BM_PictureRebuild)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A level as the drawing controller needs it: camera, ground and walls, "MainUI" with its HUD,
// "Draw Line" with its pen.
struct BenchLevel {
  std::unique_ptr<ink::Engine> engine = makeEngine();
  DrawLine* draw = nullptr;

  BenchLevel() {
    ink::Scene& s = engine->scene();
    s.createObject("Main Camera")->addComponent<ink::Camera>();
    ink::GameObject* root = s.createObject("001");
    auto wall = [&](Vec2 at, Vec2 size) {
      ink::GameObject* o = s.createObject("Ground", root);
      o->setLayer(8);
      o->transform().setLocalPosition({at.x, at.y});
      o->addComponent<ink::BoxCollider2D>()->setSize(size);
    };
    // Walls high enough to hold a heap of 200 strokes.
    wall({0, -4.5f}, {20, 1});
    wall({-8.5f, 10}, {1, 30});
    wall({8.5f, 10}, {1, 30});
    s.createObject("MainUI", root)->addComponent<UIControl>()->setupStar = {1, 1, 1};
    ink::GameObject* drawObject = s.createObject("Draw Line", root);
    ink::GameObject* pen = s.createObject("Pen", drawObject);
    pen->tag = "Pen";
    pen->setLayer(2);
    auto* penBody = pen->addComponent<ink::Rigidbody2D>();
    penBody->setGravityScale(0);
    auto* circle = pen->addComponent<ink::CircleCollider2D>();
    circle->setTrigger(true);
    draw = drawObject->addComponent<DrawLine>();
    draw->linePointsMinDistance = 0.05f;
    draw->circle = circle;
    draw->pen = pen;
    draw->penRb = penBody;
    draw->layer = ink::LayerMask::of({8});
    engine->run(2);
  }

  Vec2 screen(Vec2 world) { return engine->worldToScreen(world); }

  // A finished stroke of 100 points dropped from `at`, as the controller finishes one.
  void dropStroke(Vec2 at) {
    Line* line = newStroke(*engine);
    for (int i = 0; i < 100; ++i)
      line->AddPoint({at.x + 0.05f * float(i) - 2.5f, at.y + 0.3f * std::sin(0.08f * float(i))});
    line->AddCircleCollider(line->GetLastPoint());
    line->rb->setMass(2);
    line->UsePhysics(true);
    line->gameObject().setLayer(0);
  }

  double tickSeconds() {
    auto t0 = Clock::now();
    engine->tick();
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
};

// One stroke drawn in a level that already holds `strokes` finished strokes lying in a heap:
// the press freezes every body (static), the release makes every body dynamic again. The
// release frame is the one after the finger lifts: the first step of the released level, where
// a release that re-pairs every contact shows. Timed: that frame (release_frame_ms); the lift
// frame itself and the press frame are counted too.
void BM_ReleaseHitch(benchmark::State& state) {
  BenchLevel level;
  const int strokes = int(state.range(0));
  for (int i = 0; i < strokes; ++i)
    level.dropStroke({-3.5f + 3.5f * float(i % 3), -2.5f + 0.45f * float(i / 3)});
  for (int i = 0; i < 900; ++i) level.engine->tick();  // let the heap settle

  ink::Input& in = level.engine->input();
  double freeze = 0, release = 0, after = 0, idle = 0;  // press, release, lift, idle frames
  for (auto _ : state) {
    idle += level.tickSeconds();
    in.mouseDown(level.screen({0, 4.2f}));
    freeze += level.tickSeconds();
    in.mouseMove(level.screen({0.5f, 4.2f}));
    level.engine->tick();
    in.mouseUp(level.screen({0.5f, 4.2f}));
    double lift = level.tickSeconds();
    double r = level.tickSeconds();
    release += r;
    after += lift;
    state.SetIterationTime(r);
    // Keep the level at `strokes` strokes: remove the one just drawn, let the heap settle.
    for (Line* line : level.engine->scene().findComponents<Line>())
      if (line->gameObject().parent() == &level.draw->gameObject())
        level.engine->scene().destroy(&line->gameObject());
    for (int i = 0; i < 60; ++i) level.engine->tick();
  }
  double n = double(state.iterations());
  state.counters["idle_frame_ms"] = 1000 * idle / n;
  state.counters["press_frame_ms"] = 1000 * freeze / n;
  state.counters["lift_frame_ms"] = 1000 * after / n;
  state.counters["release_frame_ms"] = 1000 * release / n;
}
BENCHMARK(BM_ReleaseHitch)
    ->Arg(50)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// A whole drawing frame (input, physics, the controller's Draw, the HUD) while the stroke
// being drawn already has `length` points.
void BM_DrawFrame(benchmark::State& state) {
  BenchLevel level;
  const int length = int(state.range(0));
  ink::Input& in = level.engine->input();
  int step = 0;
  // The finger moves 0.06 a frame along a zigzag that stays on screen.
  auto finger = [&] {
    float t = 0.06f * float(step++);
    float x = std::fmod(t, 12.f);
    int row = int(t / 12.f);
    return Vec2{row % 2 ? 6 - x : x - 6, 3.5f - 0.25f * float(row % 24)};
  };
  for (auto _ : state) {
    step = 0;
    in.mouseDown(level.screen(finger()));
    level.engine->tick();
    Line* line = level.draw->line.get();
    while (line && line->pointsCount < length) {
      in.mouseMove(level.screen(finger()));
      level.engine->tick();
    }
    double timed = 0;
    for (int i = 0; i < kBatch; ++i) {
      in.mouseMove(level.screen(finger()));
      timed += level.tickSeconds();
    }
    state.SetIterationTime(timed / kBatch);
    state.counters["points"] = line ? double(line->pointsCount) : -1;
    in.mouseUp(level.screen(finger()));
    level.engine->tick();
    for (Line* l : level.engine->scene().findComponents<Line>())
      level.engine->scene().destroy(&l->gameObject());
    level.engine->tick();
  }
}
BENCHMARK(BM_DrawFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
