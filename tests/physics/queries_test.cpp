// Circle overlap tests and the layer collision matrix.
#include <filesystem>
#include <fstream>

#include "physics_support.h"
#include "support/harness.h"

namespace ink::physics_test {
namespace {

using Queries = PhysicsTest;

// Returns its argument, so a shape can be built and put on a layer within one expression.
GameObject* onLayer(GameObject* o, int layer) {
  o->setLayer(layer);
  return o;
}

// The circle at x 0.4 with radius 0.2 spans 0.2 to 0.6 and touches all three boxes: A ends at 0.5,
// B starts at 0.3 and High covers 0.3 to 0.5. Only the mask can therefore decide what is found.
TEST_F(Queries, OverlapHitsOnlyMaskedLayers) {
  GameObject* a = onLayer(groundBox(scene(), "A", {0, 0}, {1, 1}), 2);
  GameObject* b = onLayer(groundBox(scene(), "B", {0.8f, 0}, {1, 1}), 5);
  GameObject* high = onLayer(groundBox(scene(), "High", {0.4f, 0}, {0.2f, 0.2f}), 30);
  struct Case {
    LayerMask mask;
    std::vector<GameObject*> expect;
  };
  std::vector<Case> cases = {
      {LayerMask::of({2}), {a}},      {LayerMask::of({5}), {b}},
      {LayerMask::of({30}), {high}},  {LayerMask::of({2, 5}), {a, b}},
      {LayerMask::of({0, 1, 3}), {}}, {LayerMask{}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask.bits));
    std::vector<GameObject*> got;
    for (Collider2D* hit : world().overlapCircleAll({0.4f, 0}, 0.2f, c.mask))
      got.push_back(&hit->gameObject());
    // The order of hits is not part of the contract, so both lists are sorted by address. A
    // collider reported twice would still fail the comparison.
    std::sort(got.begin(), got.end());
    std::sort(c.expect.begin(), c.expect.end());
    EXPECT_EQ(got, c.expect);
    // With several matches any of them may come first, so only the presence of a hit is checked.
    Collider2D* first = world().overlapCircle({0.4f, 0}, 0.2f, c.mask);
    EXPECT_EQ(first != nullptr, !c.expect.empty());
  }
  // A layer change is seen by the next query.
  a->setLayer(7);
  // This circle spans x -0.4 to -0.2, which only A covers. No step runs after the layer change, so
  // the query itself has to notice it.
  EXPECT_EQ(world().overlapCircle({-0.3f, 0}, 0.1f, LayerMask::of({2})), nullptr);
  EXPECT_NE(world().overlapCircle({-0.3f, 0}, 0.1f, LayerMask::of({7})), nullptr);
}

TEST_F(Queries, OverlapTestsShapesNotBoxesAndCountsTheEdgeRadius) {
  GameObject* g = scene().createObject("Diagonal");
  auto* edge = g->addComponent<EdgeCollider2D>();
  edge->setEdgeRadius(0.1f);
  edge->setPoints({{0, 0}, {4, 4}});
  struct Case {
    Vec2 at;
    float radius;
    bool hit;
  };
  // Distance from (x, y) to the line y = x is |x − y| / √2.
  for (Case c : {Case{{3, 1}, 0.2f, false},       // inside the bounding box, far off the line
                 Case{{2, 2.3f}, 0.2f, true},     // 0.212 from the line: within 0.1 + 0.2
                 Case{{2, 2.6f}, 0.15f, false},   // 0.424 from it: beyond 0.1 + 0.15
                 Case{{2, 2.24f}, 0.1f, true},    // 0.170: only the edge radius reaches it
                 Case{{2, 2.45f}, 0.1f, false},   // 0.318: beyond 0.1 + 0.1
                 Case{{4.2f, 4.2f}, 0.2f, true},  // the rounded end
                 Case{{4.4f, 4.4f}, 0.1f, false}}) {
    SCOPED_TRACE(std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
    // The last two cases are measured from the end point (4, 4): 0.283 is within 0.1 + 0.2, while
    // 0.566 is beyond 0.1 + 0.1.
    EXPECT_EQ(world().overlapCircle(c.at, c.radius, LayerMask::all()) != nullptr, c.hit);
  }
  // Circle against circle, box and polygon shapes too.
  GameObject* disc = ball(scene(), "Disc", {10, 0}, 0.5f, BodyType::Static);
  // The centres are 0.69 apart, just under 0.5 + 0.2. The next probe is 0.707 away, just over it.
  EXPECT_EQ(world().overlapCircle({10.69f, 0}, 0.2f, LayerMask::all()),
            disc->getComponent<Collider2D>());
  EXPECT_EQ(world().overlapCircle({10.5f, 0.5f}, 0.2f, LayerMask::all()), nullptr)
      << "the corner of the disc's box is empty";
  GameObject* tri = scene().createObject("Tri");
  tri->addComponent<PolygonCollider2D>()->setPoints({{20, 0}, {22, 0}, {20, 2}});
  EXPECT_EQ(world().overlapPoint({20.5f, 0.5f}, LayerMask::all()), tri->getComponent<Collider2D>());
  // Inside the triangle's bounding box, but 0.85 from its slanted side x + y = 22.
  EXPECT_EQ(world().overlapCircle({21.6f, 1.6f}, 0.2f, LayerMask::all()), nullptr);
}

// Triggers are left out unless the last argument asks for them. Switching simulation takes effect
// on queries at once, with no step between.
TEST_F(Queries, TriggersOnlyWhenAskedAndNotBodiesWithSimulationOff) {
  GameObject* z = groundBox(scene(), "Zone", {0, 0}, {1, 1});
  z->getComponent<BoxCollider2D>()->setTrigger(true);
  EXPECT_EQ(world().overlapCircle({0, 0}, 0.1f, LayerMask::all()), nullptr);
  EXPECT_NE(world().overlapCircle({0, 0}, 0.1f, LayerMask::all(), true), nullptr);
  GameObject* s = stroke(scene(), "Drawing", line({3, 0}, {5, 0}, 20), 0.05f);
  auto* rb = s->getComponent<Rigidbody2D>();
  rb->setSimulated(false);
  EXPECT_EQ(world().overlapCircle({4, 0}, 0.1f, LayerMask::all()), nullptr);
  rb->setSimulated(true);
  EXPECT_NE(world().overlapCircle({4, 0}, 0.1f, LayerMask::all()), nullptr);
}

TEST_F(Queries, QueriesSeeObjectsMovedThisFrame) {
  GameObject* b = groundBox(scene(), "Block", {0, 0}, {1, 1});
  e.run(1);
  // Moved after the step and queried before the next one: the query has to pick up the pending
  // transform, both leaving the old place and arriving at the new.
  b->transform().setPosition(Vec2{5, 5});
  EXPECT_EQ(world().overlapCircle({0, 0}, 0.1f, LayerMask::all()), nullptr);
  EXPECT_NE(world().overlapCircle({5, 5}, 0.1f, LayerMask::all()), nullptr);
}

TEST_F(Queries, LayerMatrixStopsCollisions) {
  // Set as (3, 0) and read back in both orders, since the matrix is symmetric. In the mask of
  // layer 3 only bit 0 is cleared, which gives ~1u.
  world().setLayerCollision(3, 0, false);
  EXPECT_FALSE(world().layerCollides(0, 3));
  EXPECT_FALSE(world().layerCollides(3, 0));
  EXPECT_TRUE(world().layerCollides(3, 3));
  EXPECT_EQ(world().layerCollisionMask(3), ~1u);
  groundBox(scene(), "Ground", {0, -0.5f}, {20, 1});
  GameObject* stays = ball(scene(), "Stays", {0, 1}, 0.25f);
  GameObject* falls = onLayer(ball(scene(), "Falls", {3, 1}, 0.25f), 3);
  e.run(120);
  // The ground's top is at y = 0, so a resting ball has its centre one radius above it.
  EXPECT_NEAR(stays->transform().position().y, 0.25f, 0.02f);
  EXPECT_LT(falls->transform().position().y, -2);
  // A run-time layer change takes effect on touching bodies too.
  stays->setLayer(3);
  e.run(60);
  EXPECT_LT(stays->transform().position().y, -1);
  // And turning the pair back on lets layer 3 land again.
  world().setLayerCollision(0, 3, true);
  // A new ball is needed, as the other two are already below the ground. The balls are 3 apart so
  // that they never meet.
  GameObject* lands = onLayer(ball(scene(), "Lands", {6, 1}, 0.25f), 3);
  e.run(120);
  EXPECT_NEAR(lands->transform().position().y, 0.25f, 0.02f);
}

// Box2D's own filter has 16 category bits, fewer than the 32 layers. If layers wrapped at 16, ball
// B on layer 4 would share the fate of A on layer 20 and fall too.
TEST_F(Queries, HighLayersUseTheMatrixToo) {
  world().setLayerCollision(20, 31, false);
  groundBox(scene(), "Ground", {0, -0.5f}, {20, 1})->setLayer(31);
  GameObject* a = onLayer(ball(scene(), "A", {0, 1}, 0.25f), 20);
  GameObject* b = onLayer(ball(scene(), "B", {3, 1}, 0.25f), 4);  // 4 = 20 mod 16
  e.run(120);
  EXPECT_LT(a->transform().position().y, -2);
  EXPECT_NEAR(b->transform().position().y, 0.25f, 0.02f);
}

// An empty string from parse means success. Otherwise it returns the path of the offending value
// and what was expected there.
TEST(PhysicsSettings, ParsesAndReportsPaths) {
  PhysicsSettings s;
  EXPECT_EQ(PhysicsSettings::parse(json::parse(R"({"ignore": [[3, 0], [3, 8]], "gravity": [0, -4],
                                "velocityIterations": 10, "positionIterations": 4})"),
                                   s),
            "");
  EXPECT_EQ(s.gravity, Vec2(0, -4));
  EXPECT_EQ(s.velocityIterations, 10);
  EXPECT_EQ(s.positionIterations, 4);
  EXPECT_EQ(s.ignore, (std::vector<std::pair<int, int>>{{3, 0}, {3, 8}}));
  struct Bad {
    const char* text;
    const char* error;
  };
  // List positions count from zero, so /ignore/1 names the second pair. Layer 32 and 0 iterations
  // lie just outside their ranges.
  for (Bad b :
       {Bad{R"({"ignore": [[3, 0], [3, 32]]})", "/ignore/1: expected a pair of layers 0-31"},
        Bad{R"({"ignore": 3})", "/ignore: expected a list of layer pairs"},
        Bad{R"({"gravity": [0]})", "/gravity: expected [x, y]"},
        Bad{R"({"velocityIterations": 0})", "/velocityIterations: expected an integer 1-100"},
        Bad{R"([1, 2])", "/: expected an object"}}) {
    // Fresh settings for each case, so the gravity check sees the default.
    PhysicsSettings t;
    EXPECT_EQ(PhysicsSettings::parse(json::parse(b.text), t), b.error) << b.text;
    EXPECT_EQ(t.gravity, Vec2(0, -9.81f)) << "nothing applied from a bad document";
  }
}

TEST(PhysicsSettings, TheWorldReadsPhysicsJsonFromTheResources) {
  testing::TempDir dir;
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // engine reads it.
  std::ofstream(dir.path() / "physics.json") << R"({"ignore": [[3, 0]], "gravity": [0, -2]})";
  Engine::Config cfg;
  cfg.resourceDir = dir.path();
  Engine e(cfg);
  PhysicsWorld& w = e.scene().system<PhysicsWorld>();
  EXPECT_EQ(w.gravity(), Vec2(0, -2));
  EXPECT_FALSE(w.layerCollides(0, 3));
  EXPECT_TRUE(w.layerCollides(0, 8));

  std::ofstream(dir.path() / "physics.json") << R"({"gravity": "down"})";
  // Capturing starts before the scene is opened, because the complaint is logged while the new
  // world reads its settings.
  LogCapture log;
  e.openEmptyScene();
  // The world is fetched again after the scene change. Its gravity is the built-in default, not
  // the -2 read earlier.
  PhysicsWorld& w2 = e.scene().system<PhysicsWorld>();
  EXPECT_EQ(w2.gravity(), Vec2(0, -9.81f));
  EXPECT_TRUE(log.contains("physics.json: /gravity: expected [x, y]"));
}

}  // namespace
}  // namespace ink::physics_test
