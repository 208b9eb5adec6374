// Drawing costs: accepting a point at stroke lengths 10, 100 and 1000 (the 1000th should cost
// no more than 1.5 × the 10th), a whole drawing frame at those lengths, the picture rebuild of
// a growing stroke, and the hitch when a finished stroke releases a level full of strokes
// (every body back to dynamic): the release frame should stay within one frame (16.7 ms).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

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
#include "platform/render/render_sdl.h"
#include "platform/store/prefs.h"
#include "play/ui_control.h"

namespace {

using ink::Vec2;
using inkfall::DrawLine;
using inkfall::Line;
using inkfall::UIControl;
using Clock = std::chrono::steady_clock;

// The first pen's look: a two-colour gradient and round caps of ten segments.
constexpr const char* kStroke = R"({"root": {"name": "Line Bench", "components": [
  {"type": "LineRenderer", "width": 0.1, "colorGradient": ["#39405e", "#4a5278"], "capVertices": 10},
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

  // `rendered`: every frame is drawn by the software renderer into a 1280 x 720 frame.
  ink::SdlRenderer* renderer = nullptr;

  explicit BenchLevel(bool rendered = false) {
    if (rendered) {
      auto r = ink::SdlRenderer::offscreen({1280, 720});
      renderer = r.get();
      engine->setRenderer(std::move(r));
    }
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
    wall({-8.5f, 25}, {1, 60});
    wall({8.5f, 25}, {1, 60});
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

  // The highest point of any stroke (the ground's top when there is none).
  float heapTop() {
    float top = -4;
    for (Line* l : engine->scene().findComponents<Line>())
      for (Vec2 p : l->points) top = std::max(top, l->transform().transformPoint(p).y);
    return top;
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
  // Nine at a time (three rows of three, clear of each other) just above the heap, as a player
  // adds them, each batch left to land; then the heap settles.
  for (int i = 0; i < strokes; i += 9) {
    float top = level.heapTop();
    for (int k = i; k < std::min(strokes, i + 9); ++k)
      level.dropStroke({-5.4f + 5.4f * float(k % 3), top + 1 + 0.7f * float((k - i) / 3)});
    for (int t = 0; t < 90; ++t) level.engine->tick();
  }
  for (int i = 0; i < 600; ++i) level.engine->tick();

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
  // What the heap is made of: Box2D contacts (and those touching), and the bodies still awake.
  b2World* world = level.engine->scene().system<ink::PhysicsWorld>().raw();
  int touching = 0, awake = 0;
  for (b2Contact* c = world->GetContactList(); c; c = c->GetNext()) touching += c->IsTouching();
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) awake += b->IsAwake();
  state.counters["contacts"] = world->GetContactCount();
  state.counters["touching"] = touching;
  state.counters["awake_bodies"] = awake;
}
BENCHMARK(BM_ReleaseHitch)
    ->Arg(50)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The finger of the drawing benchmarks: 0.06 a frame along a zigzag that stays on screen.
Vec2 zigzag(int step) {
  float t = 0.06f * float(step);
  float x = std::fmod(t, 12.f);
  int row = int(t / 12.f);
  return Vec2{row % 2 ? 6 - x : x - 6, 3.5f - 0.25f * float(row % 24)};
}

// One level with a stroke being drawn in it, one point a frame.
struct Drawing {
  explicit Drawing(bool rendered) : level(rendered) {}
  BenchLevel level;
  int step = 0;

  Line* line() { return level.draw->line.get(); }
  // Lifts the finger, removes the strokes and presses again; then draws up to `length` points.
  void restart(int length) {
    ink::Input& in = level.engine->input();
    if (line()) {
      in.mouseUp(level.screen(zigzag(step)));
      level.engine->tick();
      for (Line* l : level.engine->scene().findComponents<Line>())
        level.engine->scene().destroy(&l->gameObject());
      level.engine->tick();
    }
    step = 0;
    in.mouseDown(level.screen(zigzag(step++)));
    level.engine->tick();
    while (line() && line()->pointsCount < length) frame();
  }
  // One drawing frame, timed (s).
  double frame() {
    level.engine->input().mouseMove(level.screen(zigzag(step++)));
    return level.tickSeconds();
  }
};

// A whole drawing frame (input, physics, the controller's Draw, the HUD; arg 1: the picture
// drawn too, by the software renderer) while the stroke being drawn already has `length` points.
void BM_DrawFrame(benchmark::State& state) {
  const int length = int(state.range(0));
  Drawing d(state.range(1) != 0);
  for (auto _ : state) {
    d.restart(length);
    double timed = 0;
    for (int i = 0; i < kBatch; ++i) timed += d.frame();
    state.SetIterationTime(timed / kBatch);
    state.counters["points"] = d.line() ? double(d.line()->pointsCount) : -1;
  }
  state.SetLabel(state.range(1) ? "rendered" : "no renderer");
}
BENCHMARK(BM_DrawFrame)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

// The rendered drawing frame at about 1000 points against the one at about 10 (goal: at most
// 1.5), frame for frame in turn in one run: two levels, one with a stroke of 10 to 28 points,
// the other with one of 1000 to 1090, both growing a point a frame.
void BM_DrawFrameLongVsShort(benchmark::State& state) {
  Drawing shortOne(true), longOne(true);
  double shortTime = 0, longTime = 0;
  int n = 0;
  for (auto _ : state) {
    if (n % kBatch == 0) shortOne.restart(10);
    if (n % (5 * kBatch) == 0) longOne.restart(1000);
    double s = shortOne.frame(), l = longOne.frame();
    shortTime += s;
    longTime += l;
    state.SetIterationTime(l);
    ++n;
  }
  state.counters["long_triangles"] = longOne.level.renderer->stats().triangles;
  state.counters["short_ms"] = 1000 * shortTime / n;
  state.counters["long_ms"] = 1000 * longTime / n;
  state.counters["long_over_short"] = longTime / shortTime;
}
BENCHMARK(BM_DrawFrameLongVsShort)->Iterations(900)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
