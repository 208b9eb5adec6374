// Physics costs as the game meets them:
//   - a dropped heap of N strokes (100 points, 0.1 wide, a circle every 0.5 units) stepped
//     through the engine, against raw Box2D stepping the very same world in turn (the ratio is
//     a counter), and raw Box2D with the naive shapes (99 edges and the circles per stroke);
//   - accepting one more point into a stroke whose simulation is off, at 10, 100 and 1000 points;
//   - heap memory, contacts and fixtures per stroke in a settled pile;
//   - the freeze and the release of a settled heap.
#include "platform/physics/physics.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <malloc.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace {

using namespace ink;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 100;
constexpr float kSpacing = 0.04f;  // 100 points ≈ 4 units of stroke
constexpr float kRadius = 0.05f;   // half the default width 0.1
constexpr int kSteps = 240;        // the timed window: 4 s of falling and piling up

// A wavy stroke of 100 points starting near `at`, as a finger draws it.
std::vector<Vec2> strokePoints(std::mt19937& rng, Vec2 at) {
  std::uniform_real_distribution<float> u(-1, 1);
  // Gently curved: up to about half a radian of bend over the whole stroke, with some jitter.
  float angle = 0.3f * u(rng), bend = 0.005f * u(rng);
  std::vector<Vec2> pts;
  Vec2 p = at;
  for (int i = 0; i < kPoints; ++i) {
    pts.push_back(p);
    angle += bend + 0.01f * u(rng);
    p += Vec2{std::cos(angle), std::sin(angle)} * kSpacing;
  }
  return pts;
}

// Builds the stroke as the drawing code does: edge collider, a circle more than 0.5 from the
// previous one, a closing circle, mass 2, simulation on.
GameObject* makeStroke(Scene& s, const std::vector<Vec2>& pts) {
  GameObject* o = s.createObject("Line");
  auto* rb = o->addComponent<Rigidbody2D>();
  rb->setSimulated(false);
  auto* edge = o->addComponent<EdgeCollider2D>();
  edge->setEdgeRadius(kRadius);
  Vec2 anchor{10000, 10000};
  std::vector<Vec2> list;
  auto circle = [&](Vec2 p) {
    auto* c = o->addComponent<CircleCollider2D>();
    c->setRadius(kRadius);
    c->setOffset(p);
  };
  for (Vec2 p : pts) {
    list.push_back(p);
    if (list.size() >= 2) edge->setPoints(list);
    if (distance(anchor, p) > kRadius * 10) {
      anchor = p;
      circle(p);
    }
  }
  circle(pts.back());
  rb->setMass(2);
  rb->setSimulated(true);
  return o;
}

// A floor 30 wide between two walls; N strokes dropped in rows of six above it.
void buildHeap(Engine& e, int n, unsigned seed) {
  Scene& s = e.scene();
  auto wall = [&](Vec2 c, Vec2 size) {
    GameObject* o = s.createObject("Wall");
    o->transform().setPosition(c);
    o->addComponent<BoxCollider2D>()->setSize(size);
  };
  wall({0, -0.5f}, {32, 1});
  wall({-15.5f, 20}, {1, 40});
  wall({15.5f, 20}, {1, 40});
  std::mt19937 rng(seed);
  for (int i = 0; i < n; ++i) {
    Vec2 at{-14.5f + 5 * float(i % 6), 1.5f + 0.55f * float(i / 6)};
    makeStroke(s, strokePoints(rng, at));
  }
}

// A raw Box2D copy of the engine's world with the naive shapes in place of a stroke's rounded
// boxes (the circles stay).
std::unique_ptr<b2World> cloneWorld(b2World& src, bool naive) {
  auto dst = std::make_unique<b2World>(src.GetGravity());
  std::vector<b2Body*> bodies;
  for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
  std::reverse(bodies.begin(), bodies.end());  // keep Box2D's own list order
  for (b2Body* b : bodies) {
    b2BodyDef def;
    def.type = b->GetType();
    def.position = b->GetPosition();
    def.angle = b->GetAngle();
    def.linearVelocity = b->GetLinearVelocity();
    def.angularVelocity = b->GetAngularVelocity();
    def.linearDamping = b->GetLinearDamping();
    def.angularDamping = b->GetAngularDamping();
    def.gravityScale = b->GetGravityScale();
    def.bullet = b->IsBullet();
    def.fixedRotation = b->IsFixedRotation();
    def.awake = b->IsAwake();
    // Made disabled and enabled after its fixtures, as the engine does: the broad phase then
    // gets the proxies in the same order.
    def.enabled = false;
    b2Body* c = dst->CreateBody(&def);
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
    std::reverse(fixtures.begin(), fixtures.end());
    bool isStroke = false;
    for (b2Fixture* f : fixtures)
      if (f->GetType() == b2Shape::e_polygon &&
          static_cast<b2PolygonShape*>(f->GetShape())->m_radius > 2 * b2_linearSlop)
        isStroke = true;
    for (b2Fixture* f : fixtures) {
      if (naive && isStroke && f->GetType() == b2Shape::e_polygon) continue;
      b2FixtureDef fd;
      fd.shape = f->GetShape();
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.isSensor = f->IsSensor();
      fd.density = 0;
      c->CreateFixture(&fd);
    }
    if (naive && isStroke) {
      // The stroke's own points as 99 raw edges with the edge radius.
      auto* rb = reinterpret_cast<Rigidbody2D*>(b->GetUserData().pointer);
      const auto& pts = rb->gameObject().getComponent<EdgeCollider2D>()->points();
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        b2EdgeShape edge;
        edge.SetTwoSided({pts[i].x, pts[i].y}, {pts[i + 1].x, pts[i + 1].y});
        edge.m_radius = kRadius;
        b2FixtureDef fd;
        fd.shape = &edge;
        fd.friction = 0.4f;
        c->CreateFixture(&fd);
      }
    }
    b2MassData md;
    b->GetMassData(&md);
    if (b->GetType() == b2_dynamicBody) c->SetMassData(&md);
    c->SetEnabled(b->IsEnabled());
  }
  return dst;
}

// Raw Box2D copies of the engine's world, made in the engine's own order so that both worlds are
// the same bit for bit: the bodies as the engine made them (the ground body for joints, the
// walls' static bodies, then each stroke: made disabled, its fixtures, its mass, enabled), then
// the walls' fixtures, which the engine builds at its first step. Copied from the engine's
// world before it has stepped.
class AllCollide : public b2ContactFilter {
  // The engine's layers all collide here (no physics.json): the same decision for every pair.
  bool ShouldCollide(b2Fixture*, b2Fixture*) override { return true; }
};

std::vector<b2Fixture*> fixturesInOrder(b2Body* b) {
  std::vector<b2Fixture*> out;
  for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) out.push_back(f);
  std::reverse(out.begin(), out.end());  // Box2D keeps the newest first
  return out;
}

void copyFixtures(b2Body* from, b2Body* to) {
  for (b2Fixture* f : fixturesInOrder(from)) {
    b2FixtureDef fd;
    fd.shape = f->GetShape();
    fd.friction = f->GetFriction();
    fd.restitution = f->GetRestitution();
    fd.isSensor = f->IsSensor();
    fd.density = 0;
    to->CreateFixture(&fd);
  }
}

struct RawCopy {
  std::unique_ptr<b2World> world;
  AllCollide filter;
  std::vector<std::pair<b2Body*, b2Body*>> bodies;  // engine's, raw's
};

std::unique_ptr<RawCopy> copyInEngineOrder(b2World& src) {
  auto copy = std::make_unique<RawCopy>();
  copy->world = std::make_unique<b2World>(src.GetGravity());
  copy->world->SetContactFilter(&copy->filter);
  std::vector<b2Body*> bodies;
  for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
  std::reverse(bodies.begin(), bodies.end());  // creation order
  std::vector<std::pair<b2Body*, b2Body*>> statics;
  for (b2Body* b : bodies) {
    b2BodyDef def;
    def.type = b->GetType();
    def.position = b->GetPosition();
    def.angle = b->GetAngle();
    def.linearDamping = b->GetLinearDamping();
    def.angularDamping = b->GetAngularDamping();
    def.gravityScale = b->GetGravityScale();
    def.bullet = b->IsBullet();
    def.fixedRotation = b->IsFixedRotation();
    bool isStatic = b->GetType() == b2_staticBody;
    def.enabled = isStatic;
    b2Body* c = copy->world->CreateBody(&def);
    copy->bodies.push_back({b, c});
    if (isStatic) {
      statics.push_back({b, c});
      continue;
    }
    copyFixtures(b, c);
    b2MassData md;
    b->GetMassData(&md);
    c->SetMassData(&md);
    c->SetEnabled(true);
  }
  for (auto [from, to] : statics) copyFixtures(from, to);
  return copy;
}

// Whether every body of the copy is where the engine's is, moving as it moves, bit for bit.
bool sameBits(const RawCopy& copy) {
  for (auto [a, b] : copy.bodies) {
    const b2Transform &x = a->GetTransform(), &y = b->GetTransform();
    b2Vec2 va = a->GetLinearVelocity(), vb = b->GetLinearVelocity();
    float wa = a->GetAngularVelocity(), wb = b->GetAngularVelocity();
    if (std::memcmp(&x, &y, sizeof x) || std::memcmp(&va, &vb, sizeof va) ||
        std::memcmp(&wa, &wb, sizeof wa) || a->IsAwake() != b->IsAwake())
      return false;
  }
  return true;
}

// The engine's physics step (transform sync, pending changes, Box2D's step, poses back to the
// transforms, notices) against raw Box2D stepping the same world, step by step in turn over the
// same drops, the two worlds checked to be the same bit for bit after every step.
void BM_HeapEngineVsRaw(benchmark::State& st) {
  Log::setEcho(false);
  const int n = int(st.range(0)), steps = int(st.range(1));
  double engine = 0, raw = 0, box2d = 0;
  int total = 0;
  unsigned seed = 1;
  for (auto _ : st) {
    Engine e({});
    buildHeap(e, n, seed++);
    PhysicsWorld& w = e.scene().system<PhysicsWorld>();
    auto copy = copyInEngineOrder(*w.raw());
    w.resetTiming();
    double iteration = 0;
    for (int i = 0; i < steps; ++i) {
      auto t0 = Clock::now();
      w.fixedStep(1.f / 60.f);
      auto t1 = Clock::now();
      copy->world->Step(1.f / 60.f, 8, 3);
      auto t2 = Clock::now();
      engine += std::chrono::duration<double>(t1 - t0).count();
      raw += std::chrono::duration<double>(t2 - t1).count();
      iteration += std::chrono::duration<double>(t1 - t0).count();
      if (!sameBits(*copy)) {
        st.SkipWithError(("the worlds parted at step " + std::to_string(i + 1)).c_str());
        return;
      }
    }
    box2d += w.timing().box2dSeconds;
    total += steps;
    st.SetIterationTime(iteration);
  }
  st.counters["engine_ms_per_step"] = 1000 * engine / total;
  st.counters["raw_ms_per_step"] = 1000 * raw / total;
  st.counters["engine_over_raw"] = engine / raw;
  st.counters["box2d_share"] = box2d / engine;
}
BENCHMARK(BM_HeapEngineVsRaw)
    ->Args({50, kSteps})
    ->Args({200, kSteps})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// For contrast, raw Box2D with the naive shapes (99 raw edges with the radius and the circles
// per stroke, which do not collide with each other's edges): slow enough that one drop says all;
// at 200 strokes only the first half second (the heap piles up into minutes of stepping).
void BM_HeapRawNaiveEdges(benchmark::State& st) {
  Log::setEcho(false);
  const int n = int(st.range(0)), steps = int(st.range(1));
  double seconds = 0;
  for (auto _ : st) {
    Engine e({});
    buildHeap(e, n, 1);
    auto w = cloneWorld(*e.scene().system<PhysicsWorld>().raw(), true);
    auto t0 = Clock::now();
    for (int i = 0; i < steps; ++i) w->Step(1.f / 60.f, 8, 3);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    st.SetIterationTime(s);
    seconds += s;
  }
  st.counters["ms_per_step"] = 1000 * seconds / (double(steps) * double(st.iterations()));
}
BENCHMARK(BM_HeapRawNaiveEdges)
    ->Args({50, kSteps})
    ->Args({200, 30})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The drawing code's freeze: every body static when a stroke begins, every body dynamic when it
// ends. Timed: the switch and the step after it, on a heap that has settled for 4 s.
void BM_FreezeAndRelease(benchmark::State& st) {
  Log::setEcho(false);
  const int n = int(st.range(0));
  double freeze = 0, release = 0;
  int runs = 0;
  for (auto _ : st) {
    Engine e({});
    buildHeap(e, n, 1);
    PhysicsWorld& w = e.scene().system<PhysicsWorld>();
    while (w.stepCount() < kSteps) e.tick();
    auto bodies = e.scene().findComponents<Rigidbody2D>();
    auto t0 = Clock::now();
    for (Rigidbody2D* b : bodies) b->setBodyType(BodyType::Static);
    w.fixedStep(1.f / 60.f);
    auto t1 = Clock::now();
    for (Rigidbody2D* b : bodies) b->setBodyType(BodyType::Dynamic);
    w.fixedStep(1.f / 60.f);
    auto t2 = Clock::now();
    freeze += std::chrono::duration<double>(t1 - t0).count();
    release += std::chrono::duration<double>(t2 - t1).count();
    st.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    ++runs;
  }
  st.counters["freeze_ms"] = 1000 * freeze / runs;
  st.counters["release_ms"] = 1000 * release / runs;
}
BENCHMARK(BM_FreezeAndRelease)
    ->Arg(10)
    ->Arg(200)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Accepting point n into a stroke with its simulation off, as the stroke code does it: its own
// list grows by one and the edge collider gets the whole list. Timed over many strokes at once.
void BM_AcceptPointWhileOff(benchmark::State& st) {
  Log::setEcho(false);
  const int n = int(st.range(0));
  const bool append = st.range(1) != 0;
  constexpr int kStrokes = 8;  // their tails stay in cache, as a stroke being drawn does
  Engine e({});
  std::mt19937 rng(7);
  std::vector<Vec2> pts;
  while (int(pts.size()) < n)
    for (Vec2 p : strokePoints(rng, {0, float(pts.size()) * 0.01f})) pts.push_back(p);
  pts.resize(n);
  std::vector<EdgeCollider2D*> edges;
  std::vector<std::vector<Vec2>> lists(kStrokes, std::vector<Vec2>(pts.begin(), pts.end() - 1));
  for (int i = 0; i < kStrokes; ++i) {
    GameObject* o = e.scene().createObject("Line");
    o->addComponent<Rigidbody2D>()->setSimulated(false);
    auto* edge = o->addComponent<EdgeCollider2D>();
    edge->setEdgeRadius(kRadius);
    edge->setPoints(lists[i]);
    edges.push_back(edge);
    lists[i].reserve(n + 1);
  }
  for (auto _ : st) {
    auto t0 = Clock::now();
    for (int i = 0; i < kStrokes; ++i) {
      lists[i].push_back(pts[n - 1]);
      if (append)
        edges[i]->appendPoint(pts[n - 1]);
      else
        edges[i]->setPoints(lists[i]);
    }
    st.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count() / kStrokes);
    // Back to n − 1 points, untimed.
    for (int i = 0; i < kStrokes; ++i) {
      lists[i].pop_back();
      edges[i]->setPoints(lists[i]);
    }
  }
  st.SetLabel(append ? "appendPoint" : "setPoints(whole list)");
}
BENCHMARK(BM_AcceptPointWhileOff)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->Iterations(20000)
    ->UseManualTime()
    ->Unit(benchmark::kNanosecond);

// For contrast: the same point into a stroke whose simulation is on (fixtures rebuilt now).
void BM_AcceptPointWhileOn(benchmark::State& st) {
  Log::setEcho(false);
  const int n = int(st.range(0));
  Engine e({});
  std::mt19937 rng(7);
  std::vector<Vec2> pts;
  while (int(pts.size()) < n)
    for (Vec2 p : strokePoints(rng, {0, float(pts.size()) * 0.01f})) pts.push_back(p);
  pts.resize(n);
  GameObject* o = e.scene().createObject("Line");
  o->addComponent<Rigidbody2D>()->setGravityScale(0);
  auto* edge = o->addComponent<EdgeCollider2D>();
  edge->setEdgeRadius(kRadius);
  std::vector<Vec2> list(pts.begin(), pts.end() - 1);
  for (auto _ : st) {
    list.push_back(pts[n - 1]);
    edge->setPoints(list);
    benchmark::DoNotOptimize(edge->fixtureCount());  // what the next step would do
    st.PauseTiming();
    list.pop_back();
    edge->setPoints(list);
    // A step between rebuilds, as in the game: Box2D's broad phase keeps a list of moved
    // proxies until the next step, and removing a proxy searches it.
    e.scene().system<PhysicsWorld>().fixedStep(1.f / 60.f);
    st.ResumeTiming();
  }
}
BENCHMARK(BM_AcceptPointWhileOn)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

size_t heapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A settled pile of N strokes, as a level holds them after many strokes: heap bytes per stroke
// (components, collider lists, Box2D bodies, fixtures, broad-phase proxies and the contacts the
// pile makes), Box2D contacts per stroke (and how many of them touch), fixtures per stroke, and
// the step of the pile at rest and with every body awake (as after a release).
void BM_MemoryPerStroke(benchmark::State& st) {
  Log::setEcho(false);
  const int n = int(st.range(0));
  for (auto _ : st) {
    Engine e({});
    PhysicsWorld& w = e.scene().system<PhysicsWorld>();
    w.raw();
    size_t before = heapInUse();
    buildHeap(e, n, 5);
    b2World* world = w.raw();
    // Settled: every stroke asleep, or 20 s of game time.
    auto asleep = [&] {
      for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
        if (b->IsAwake()) return false;
      return true;
    };
    int steps = 0;
    while (steps < 1200 && !(steps % 30 == 0 && steps > 0 && asleep())) {
      w.fixedStep(1.f / 60.f);
      ++steps;
    }
    size_t after = heapInUse();
    int contacts = world->GetContactCount(), touching = 0, fixtures = 0;
    for (b2Contact* c = world->GetContactList(); c; c = c->GetNext())
      if (c->IsTouching()) ++touching;
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
      if (b->GetType() == b2_dynamicBody)
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
    auto timeSteps = [&](int count) {
      auto t0 = Clock::now();
      for (int i = 0; i < count; ++i) w.fixedStep(1.f / 60.f);
      return 1000 * std::chrono::duration<double>(Clock::now() - t0).count() / count;
    };
    double restMs = timeSteps(30);
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
    double awakeMs = timeSteps(1);
    st.SetIterationTime(awakeMs / 1000);
    st.counters["bytes_per_stroke"] = double(after - before) / n;
    st.counters["contacts_per_stroke"] = double(contacts) / n;
    st.counters["touching_per_stroke"] = double(touching) / n;
    st.counters["fixtures_per_stroke"] = double(fixtures) / n;
    st.counters["settle_steps"] = steps;
    st.counters["rest_step_ms"] = restMs;
    st.counters["awake_step_ms"] = awakeMs;
  }
}
BENCHMARK(BM_MemoryPerStroke)
    ->Arg(76)
    ->Arg(200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
