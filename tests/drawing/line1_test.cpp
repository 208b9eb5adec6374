// The stroke pieces that run by themselves: Line1 (physics from the level it sits in, a circle
// at every point, the count of solid colliders over its triggers), LineInsideWater (a rise that
// eases towards 2) and the names level data uses for them.
#include "drawing/line1.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/temp_draw_line.h"
#include "platform/core/templates.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::BodyType;
using ink::Vec2;

// A level root named `rootName`, its controller object and, under that, a Line1 stroke as a
// template would make it: renderer, body, edge and a trigger circle of radius 0.5.
struct StrokeInLevel {
  // Builds everything before the first frame and runs none itself, so a test can still change
  // flags or the body type before the stroke's start step.
  explicit StrokeInLevel(const std::string& rootName) : h(false) {
    h.engine().openEmptyScene("Play", 2);
    ink::Scene& s = h.scene();
    // The level number is read out of this root's name, so the name must be in place before the
    // first frame runs.
    ink::GameObject* root = s.createObject(rootName);
    ink::GameObject* controller = s.createObject("Draw Line", root);
    object = s.createObject("Stroke", controller);
    renderer = object->addComponent<ink::LineRenderer>();
    body = object->addComponent<ink::Rigidbody2D>();
    edge = object->addComponent<ink::EdgeCollider2D>();
    // A placeholder edge, 0.02 long, that the stroke replaces with its own points as they are
    // accepted.
    edge->setPoints({{0, 0}, {0.02f, 0}});
    trigger = object->addComponent<ink::CircleCollider2D>();
    trigger->setRadius(0.5f);
    trigger->setTrigger(true);
    line = object->addComponent<Line1>();
    line->lineRenderer = renderer;
    line->rb = body;
    line->edgeCollider = edge;
  }

  // Holds the engine and scene that the pointers below lead into, so they are of use only as long
  // as it lives.
  ink::testing::Harness h;
  ink::GameObject* object = nullptr;
  ink::LineRenderer* renderer = nullptr;
  ink::Rigidbody2D* body = nullptr;
  ink::EdgeCollider2D* edge = nullptr;
  ink::CircleCollider2D* trigger = nullptr;
  Line1* line = nullptr;
};

// Each case gets a fresh level, one frame for the start step and 30 more to watch the movement.
// The numbers sit on both sides of each change: 110 is normal and 111 water, 130 is water and 131
// weightless. "130 Deep" shows that text after the number does no harm.
TEST(Line1, TakesWaterOrWeightlessPhysicsFromTheLevelNumber) {
  enum Kind { Water, Weightless, Normal };
  struct Case {
    const char* root;
    Kind kind;
  } cases[] = {{"111", Water},      {"130 Deep", Water}, {"131", Weightless},
               {"150", Weightless}, {"110", Normal},     {"001", Normal},
               {"Level", Normal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    StrokeInLevel fx(c.root);
    fx.h.run(1);
    EXPECT_EQ(fx.line->inWater, c.kind == Water);
    // Water and weightless levels both switch gravity off, so the push alone tells them apart.
    EXPECT_EQ(fx.body->gravityScale(), c.kind == Normal ? 1.f : 0.f);

    float y0 = fx.body->position().y;
    fx.h.run(30);
    float y = fx.body->position().y;
    Vec2 v = fx.body->velocity();
    const float push = 50.f / 60.f;  // 50 × the frame time, units/s
    switch (c.kind) {
      case Water:
        EXPECT_FLOAT_EQ(v.x, 0);
        EXPECT_NEAR(v.y, push, 1e-4f);
        // The push is a speed that is set, not one that adds up: 0.833 units/s for half a second
        // is about 0.417 units. Added frame by frame, the speed would pass 25 units/s by now.
        EXPECT_NEAR(y - y0, push * 30 / 60, 0.03f) << "rises steadily";
        break;
      case Weightless:
        EXPECT_NEAR(v.y, 0, 1e-5f);
        EXPECT_NEAR(y, y0, 1e-5f) << "hangs where it was let go";
        break;
      case Normal:
        // Asks only for a clear fall, so the check does not hang on the exact gravity.
        EXPECT_LT(y - y0, -0.5f) << "falls";
        break;
    }
  }
}

// Both strokes sit in a water level, where a free one would rise. The body type is looked at in
// every frame and not just at the start, so a held stroke begins to rise in the frame after it is
// let go.
TEST(Line1, AGhostIsNotPushedAndNeitherIsAStillBody) {
  StrokeInLevel ghost("120");
  // Set before the first frame, so no push can slip in. The ghost still learns that it is in
  // water.
  ghost.line->tempLine = true;
  ghost.h.run(10);
  EXPECT_TRUE(ghost.line->inWater);
  EXPECT_EQ(ghost.body->velocity(), Vec2{});

  StrokeInLevel held("120");
  held.body->setBodyType(BodyType::Static);
  held.h.run(10);
  EXPECT_EQ(held.body->velocity(), Vec2{});
  held.body->setBodyType(BodyType::Dynamic);
  held.h.run(1);
  EXPECT_NEAR(held.body->velocity().y, 50.f / 60.f, 1e-4f);
}

// Offers 39 points: 20 new ones 0.125 apart, which clears the spacing of 0.1, and 19 repeats at
// distance 0, which are dropped. A dropped point must leave the list, the picture, the edge and
// the circles alike untouched.
TEST(Line1, EveryAcceptedPointGetsACircle) {
  StrokeInLevel fx("001");
  fx.h.run(1);
  fx.line->SetPointMinDistance(0.1f);
  fx.line->SetLineWidth(0.16f);
  EXPECT_FLOAT_EQ(fx.edge->edgeRadius(), 0.08f);
  for (int i = 0; i < 20; ++i) {
    // Multiples of 0.125 are exact in binary floating point, so the points can be compared for
    // equality below.
    Vec2 p{0.125f * float(i), 0};
    fx.line->AddPoint(p);
    if (i >= 1) fx.line->AddPoint(p);  // on the last point: dropped, and no circle
  }
  ASSERT_EQ(fx.line->pointsCount, 20);
  EXPECT_EQ(fx.line->points.size(), 20u);
  EXPECT_EQ(fx.renderer->positionCount(), 20);
  EXPECT_EQ(fx.edge->points(), fx.line->points);
  EXPECT_EQ(fx.line->GetLastPoint(), (Vec2{0.125f * 19, 0}));
  auto circles = fx.object->getComponents<ink::CircleCollider2D>();
  ASSERT_EQ(circles.size(), 21u) << "the template's trigger and one circle per point";
  for (int i = 0; i < 20; ++i) {
    // Circles are listed in the order they were added. Index 0 is the trigger from the
    // constructor, so the circle of point i is at i + 1.
    EXPECT_EQ(circles[size_t(i) + 1]->offset(), fx.line->points[size_t(i)]);
    EXPECT_FLOAT_EQ(circles[size_t(i) + 1]->radius(), 0.08f);
  }
}

// The stroke counts the colliders inside its trigger and is blocked while the count is above zero.
// A plain flag cleared on any exit would free it while another piece still overlapped.
TEST(Line1, BlockedWhileAnySolidColliderOverlapsItsTrigger) {
  StrokeInLevel fx("131");  // weightless: the stroke stays where it is
  ink::Scene& s = fx.h.scene();
  auto piece = [&](const char* name, const char* tag) {
    ink::GameObject* o = s.createObject(name);
    o->tag = tag;
    // Starts far outside the trigger's radius of 0.5, so the count begins at zero.
    o->transform().setPosition(Vec2{10, 10});
    o->addComponent<ink::BoxCollider2D>()->setSize({0.4f, 0.4f});
    return o;
  };
  ink::GameObject* wallA = piece("Wall A", "Wall");
  ink::GameObject* woodB = piece("Wood B", "Wood");
  ink::GameObject* pen = piece("Pen", "Pen");
  fx.h.run(2);
  auto moveTo = [&](ink::GameObject* o, Vec2 at) {
    o->transform().setPosition(at);
    // The count changes only once the physics has stepped with the piece in its new place, so
    // frames must run before it is read.
    fx.h.run(2);
  };

  moveTo(pen, {0, 0});
  EXPECT_EQ(fx.line->countCollision, 0) << "a tag outside the list is not counted";
  EXPECT_FALSE(fx.line->blocked);

  // The box is 0.4 wide, so at 0.2 it covers x from 0 to 0.4, well inside the trigger. Wood B
  // covers the other side.
  moveTo(wallA, {0.2f, 0});
  moveTo(woodB, {-0.2f, 0});
  EXPECT_EQ(fx.line->countCollision, 2);
  EXPECT_TRUE(fx.line->blocked);

  moveTo(wallA, {10, 10});
  EXPECT_EQ(fx.line->countCollision, 1);
  EXPECT_TRUE(fx.line->blocked) << "one is still there";

  moveTo(woodB, {-10, 10});
  EXPECT_EQ(fx.line->countCollision, 0);
  EXPECT_FALSE(fx.line->blocked);

  // Entering and leaving must use the same tag list. If only entering were filtered, this exit
  // would take the count to -1.
  moveTo(pen, {10, -10});
  EXPECT_EQ(fx.line->countCollision, 0) << "nor is its leaving";

  for (const char* tag : {"Wall", "Line", "Barrier", "Wheel", "Box", "Wood", "Car", "BapBenh",
                          "ConLac", "GaiXoay"})
    EXPECT_TRUE(Line1::blocksStroke(tag)) << tag;
  // The match is on the whole tag with its case: "BoxCheck" begins like "Box" and "wall" differs
  // from "Wall" only in its first letter.
  for (const char* tag : {"Pen", "Untagged", "BoxCheck", "wall"})
    EXPECT_FALSE(Line1::blocksStroke(tag)) << tag;
}

TEST(LineInsideWater, RiseEasesTowardsTwoAndWaitsWhileTheBodyIsStill) {
  ink::testing::Harness h(false);
  h.engine().openEmptyScene("Play", 2);
  ink::GameObject* o = h.scene().createObject("Float");
  auto* body = o->addComponent<ink::Rigidbody2D>();
  // With gravity off, the body's speed comes from the component alone.
  body->setGravityScale(0);
  o->addComponent<ink::CircleCollider2D>()->setRadius(0.2f);
  auto* water = o->addComponent<LineInsideWater>();

  h.run(43);  // the first frame runs the start step and then the first push
  // Each frame closes 1/60 of the gap to 2: after n frames 2 × (1 − (59/60)^n).
  auto expected = [](int n) { return 2.f * (1.f - std::pow(59.f / 60.f, float(n))); };
  EXPECT_NEAR(water->currentSpeed(), expected(43), 1e-3f);
  EXPECT_NEAR(water->currentSpeed(), 1.0f, 0.05f) << "about half way after 42 frames";
  EXPECT_EQ(body->velocity().x, 0);
  EXPECT_NEAR(body->velocity().y, water->currentSpeed(), 1e-5f);

  body->setBodyType(BodyType::Kinematic);
  float kept = water->currentSpeed();
  h.run(20);
  // Compared exactly, because a pause must neither ease the speed nor reset it.
  EXPECT_EQ(water->currentSpeed(), kept) << "no easing while the body is not dynamic";

  body->setBodyType(BodyType::Dynamic);
  // 600 more frames shrink the remaining gap by (59/60)^600, about 0.00004, far below the
  // tolerance.
  h.run(600);
  EXPECT_NEAR(water->currentSpeed(), 2.f, 1e-3f);
  EXPECT_NEAR(body->velocity().y, 2.f, 1e-3f);
}

// Reads one template that holds all four components and checks one field of each kind: lists,
// template names, layers, a colour, a number and a flag.
TEST(StrokePieces, LevelDataNamesThemAndSetsTheirFields) {
  ink::testing::Harness h(false);
  h.engine().openEmptyScene("Play", 2);
  std::string err;
  ink::Prefab t = h.engine().templates().parseText(R"({"root": {"name": "Pieces", "components": [
      {"type": "TempDrawLine", "linePointsMinDistance": 0.05, "blockLayer": [9, 11],
       "linePrefabs": ["Line/0", "Line/1"], "tempLinePrefab": "Line/0",
       "lineColor": "#203040", "strokeLimit": 12},
      {"type": "Line1", "tempLine": true},
      {"type": "LineInsideWater"},
      {"type": "LinePrefabs"}]}})",
                                                   "pieces.json", &err);
  ASSERT_TRUE(t) << err;
  ink::GameObject* o = h.engine().templates().instantiate(*t, h.scene(), nullptr, &err);
  ASSERT_NE(o, nullptr) << err;
  auto* temp = o->getComponent<TempDrawLine>();
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->linePrefabs.size(), 2u);
  EXPECT_TRUE(temp->tempLinePrefab);
  EXPECT_TRUE(temp->blockLayer.contains(9) && temp->blockLayer.contains(11));
  EXPECT_FALSE(temp->lineColor.keys.empty());
  EXPECT_EQ(temp->strokeLimit, 12);
  ASSERT_NE(o->getComponent<Line1>(), nullptr);
  EXPECT_TRUE(o->getComponent<Line1>()->tempLine);
  EXPECT_NE(o->getComponent<LineInsideWater>(), nullptr);
  EXPECT_NE(o->getComponent<LinePrefabs>(), nullptr);

  // A field the component does not know fails the whole template instead of being ignored. The
  // error gives the file and the path to the field, with components counted from 0.
  EXPECT_FALSE(h.engine().templates().parseText(
      R"({"root": {"name": "Bad", "components": [{"type": "TempDrawLine", "pointLimit": 5}]}})",
      "bad.json", &err));
  EXPECT_NE(err.find("bad.json: /root/components/0/pointLimit"), std::string::npos) << err;
}

}  // namespace
}  // namespace inkfall
