// The freeze-while-drawing controller in the small test level (DrawLine switched off): strokes
// at the finger, the frozen set re-checked every frame and released after the lift, the block
// that stops a stroke for the rest of the touch with its ghost, late starts, the pause, pens,
// single points and the level's ink.
#include "drawing/temp_draw_line.h"

#include <gtest/gtest.h>

#include "support/level_fixture.h"

namespace inkfall {
namespace {

using ink::BodyType;
using ink::Vec2;
using ink::Vec3;
using testing::LevelFixture;
using testing::LevelOptions;
using testing::expectVecNear;

// The test level drawn with TempDrawLine: every point accepted, the wall (x 4..6, y −1..1) on
// the blocking layer, and the pieces the controller holds still: "Box" (the fixture's),
// "CarLeft" and "CarRight", a "ConLac" that the level made kinematic, a "Wood", and an
// untagged "Ball" that is not in the set.
struct TempLevel {
  // Builds the whole level before any frame runs. `fx` is constructed first, from options(), which
  // is static because it is called while this object is still being built. The pieces and the
  // controller's settings then follow in the body, in time for the controller's first frame.
  explicit TempLevel(int pen = 0, bool ghostTemplate = true, const char* root = "001")
      : fx(options(pen, root)) {
    // Both controllers would answer the same touch, so the fixture's own is switched off.
    fx.draw->setEnabled(false);
    ink::Scene& s = fx.scene();
    carLeft = body("CarLeft", "Untagged", {-7, -3.6f});
    carRight = body("CarRight", "Untagged", {-5, -3.6f});
    conLac = body("Con Lac", "ConLac", {-1, -3.6f});
    // Starts kinematic on purpose, to show that the controller makes it dynamic between strokes
    // whatever the level chose.
    conLac->setBodyType(BodyType::Kinematic);
    wood = body("Wood 1", "Wood", {1, -3.6f});
    ball = body("Ball", "Untagged", {7, -3.6f});

    ink::GameObject* o = s.createObject("Temp Draw Line", fx.root);
    temp = o->addComponent<TempDrawLine>();
    // The index in this list is the pen number, so the order of loading matters.
    for (int p = 0; p <= 9; ++p)
      temp->linePrefabs.push_back(fx.engine().templates().load("Line/" + std::to_string(p)));
    // Without this template tempLinePrefab stays empty, and the controller shows the ghost through
    // the ink feedback instead.
    if (ghostTemplate) {
      testing::writeFile(fx.resourceDir() / "Ghost.json", testing::strokeTemplateJson());
      temp->tempLinePrefab = fx.engine().templates().load("Ghost");
    }
    // A spacing of 0 drops no finger position, not even a repeated one, so the tests can count one
    // point per frame.
    temp->linePointsMinDistance = 0;
    temp->blockLayer = ink::LayerMask::of({testing::kBlockingLayer});
    temp->feedback = fx.feedback;
    temp->refusedAudio = fx.refusedAudio;
  }

  static LevelOptions options(int pen, const char* root) {
    LevelOptions o;
    o.pen = pen;
    o.rootName = root;
    return o;
  }

  // Returns the body and not the object, since the tests mostly watch its type.
  ink::Rigidbody2D* body(const char* name, const char* tag, Vec2 at) {
    ink::GameObject* o = fx.scene().createObject(name, fx.root);
    o->tag = tag;
    o->transform().setLocalPosition({at.x, at.y});
    o->addComponent<ink::BoxCollider2D>()->setSize({0.6f, 0.6f});
    return o->addComponent<ink::Rigidbody2D>();
  }

  // Strokes made by the controller (the ghost included while it exists).
  std::vector<Line*> strokes() {
    std::vector<Line*> out;
    for (Line* l : fx.scene().findComponents<Line>())
      if (l->gameObject().parent() == &temp->gameObject()) out.push_back(l);
    return out;
  }
  // The left car is left out because the right one is chosen when both exist, and the ball because
  // nothing marks it as part of the set.
  std::vector<ink::Rigidbody2D*> frozenSet() {
    return {fx.boxBody, carRight, conLac, wood};
  }

  LevelFixture fx;
  ink::Rigidbody2D* carLeft = nullptr;
  ink::Rigidbody2D* carRight = nullptr;
  ink::Rigidbody2D* conLac = nullptr;
  ink::Rigidbody2D* wood = nullptr;
  ink::Rigidbody2D* ball = nullptr;
  TempDrawLine* temp = nullptr;
};

// The first touch is pressed in frame 3 and lifted in frame 7. The set is static from the stroke's
// start up to and including the lift frame, and dynamic again from frame 8. The second touch shows
// that finished strokes join the set.
TEST(TempDrawLine, FrozenSetIsCheckedEveryFrameAndReleasedTheFrameAfterTheLift) {
  TempLevel lv;
  LevelFixture& fx = lv.fx;
  fx.run(2);
  EXPECT_EQ(lv.conLac->bodyType(), BodyType::Dynamic) << "between strokes the set is dynamic";

  fx.pressAt(3, {0, 2});
  for (int f = 4; f <= 6; ++f) fx.moveAt(uint64_t(f), {0.3f * float(f - 3), 2});
  fx.releaseAt(7, {0.9f, 2});
  fx.run(2);  // frame 4: the stroke exists since frame 3
  for (ink::Rigidbody2D* b : lv.frozenSet())
    EXPECT_EQ(b->bodyType(), BodyType::Static) << b->gameObject().name;
  EXPECT_EQ(lv.carLeft->bodyType(), BodyType::Dynamic) << "CarRight is the car when both exist";
  EXPECT_EQ(lv.ball->bodyType(), BodyType::Dynamic) << "not in the set";

  // Something else lets the box go mid-stroke: the next frame holds it again.
  fx.boxBody->setBodyType(BodyType::Dynamic);
  // Freezing only once, at the start of the stroke, would leave the box falling here.
  fx.run(1);
  EXPECT_EQ(fx.boxBody->bodyType(), BodyType::Static);

  fx.run(2);  // frame 7: the lift
  auto strokes = lv.strokes();
  ASSERT_EQ(strokes.size(), 1u);
  Line* first = strokes[0];
  EXPECT_EQ(first->gameObject().tag, "Line");
  EXPECT_EQ(first->gameObject().layer(), 8);
  // The body is simulated from the lift on, while its type can still be static for that one frame.
  EXPECT_TRUE(first->rb->simulated());
  EXPECT_TRUE(lv.temp->line.empty());
  EXPECT_EQ(lv.temp->countLine, 1);
  EXPECT_EQ(fx.ui->tempCount, 1);
  EXPECT_EQ(fx.boxBody->bodyType(), BodyType::Static) << "released from the frame after";
  fx.run(1);
  for (ink::Rigidbody2D* b : lv.frozenSet())
    EXPECT_EQ(b->bodyType(), BodyType::Dynamic) << b->gameObject().name;
  EXPECT_EQ(first->rb->bodyType(), BodyType::Dynamic);

  // A finished stroke ("Line") is held still while the next one is drawn, and let go after.
  fx.pressAt(fx.frame() + 1, {-3, 1});
  fx.moveAt(fx.frame() + 2, {-2.5f, 1});
  fx.releaseAt(fx.frame() + 12, {-2.5f, 1});
  fx.run(2);
  EXPECT_EQ(first->rb->bodyType(), BodyType::Static);
  Vec2 before = first->rb->position();
  fx.run(9);
  EXPECT_EQ(first->rb->bodyType(), BodyType::Static);
  // Compared exactly, as a static body must not move at all.
  EXPECT_EQ(first->rb->position(), before) << "it stays where it is";
  fx.run(2);
  EXPECT_EQ(first->rb->bodyType(), BodyType::Dynamic);
  EXPECT_EQ(lv.temp->countLine, 2);
}

// A press on clear ground creates the stroke and adds its first point in the same frame. After
// that each frame adds the finger's position, and the lift adds none: four positions make four
// points.
TEST(TempDrawLine, StrokeGrowsAtTheFingerFromThePressFrame) {
  TempLevel lv;
  LevelFixture& fx = lv.fx;
  const std::vector<Vec2> path{{0, 1}, {0.4f, 1.2f}, {0.8f, 1.1f}, {1.2f, 1.5f}};
  uint64_t end = fx.h().strokeAt(3, {path.begin(), path.end()});
  fx.run(3);
  ASSERT_FALSE(lv.temp->line.empty());
  ASSERT_EQ(lv.temp->line->pointsCount, 1) << "the press frame's own point";
  expectVecNear(lv.temp->line->points[0], fx.seen(path[0]));
  EXPECT_TRUE(fx.drawingAudio->enabled());
  EXPECT_FALSE(fx.blockUI->activeSelf()) << "this controller shows no overlay";

  fx.run(int(end) - 3);
  auto strokes = lv.strokes();
  ASSERT_EQ(strokes.size(), 1u);
  ASSERT_EQ(strokes[0]->pointsCount, int(path.size()));
  // The finger goes through screen coordinates on its way to the controller, so points are
  // compared with what fx.seen gives and not with the raw path.
  for (size_t i = 0; i < path.size(); ++i) expectVecNear(strokes[0]->points[i], fx.seen(path[i]));
  EXPECT_FALSE(fx.drawingAudio->enabled());
  EXPECT_FALSE(strokes[0]->rb->hasExplicitMass()) << "the template's mass stays";
  EXPECT_EQ(fx.draw->countLine, 0) << "DrawLine drew nothing";
}

// Each point weighs 0.02, so 12 points make 0.24. One position still gives 0.04, as a tap ends
// with two points. 140 points would make 2.8 but are held at 2.
TEST(TempDrawLine, WeighingByPointsGivesFinishedStrokesTheMassDrawLineGives) {
  struct Case {
    bool weigh;
    int points;
    float mass;  // 0: the template's own (from its shapes)
  } cases[] = {{false, 12, 0}, {true, 12, 0.24f}, {true, 1, 0.04f}, {true, 140, 2.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.weigh) + " " + std::to_string(c.points));
    TempLevel lv;
    lv.temp->weighByPoints = c.weigh;
    LevelFixture& fx = lv.fx;
    std::vector<Vec2> path;
    // Runs at y = 2, above the wall, so even the longest path, to x = 3.95, is never blocked.
    for (int i = 0; i < c.points; ++i) path.push_back({-3 + 0.05f * float(i), 2});
    uint64_t end = fx.h().strokeAt(3, path);
    fx.run(int(end) + 1);
    auto strokes = lv.strokes();
    ASSERT_EQ(strokes.size(), 1u);
    if (c.mass == 0) {
      EXPECT_FALSE(strokes[0]->rb->hasExplicitMass());
    } else {
      EXPECT_TRUE(strokes[0]->rb->hasExplicitMass());
      EXPECT_NEAR(strokes[0]->rb->mass(), c.mass, 1e-4f);
    }
  }
}

// Pressed in frame 3, the stroke gets points in frames 3 and 4 and meets the wall in frame 5. From
// then on it stays at two points until the lift in frame 8, while a ghost runs from its last point
// to the finger. Both ways of showing the ghost must behave alike.
TEST(TempDrawLine, BlockStopsGrowthForTheRestOfTheTouchAndTheGhostGoesOnLift) {
  for (bool ghostTemplate : {true, false}) {
    SCOPED_TRACE(ghostTemplate ? "ghost from its template" : "ghost of the ink feedback");
    TempLevel lv(0, ghostTemplate);
    LevelFixture& fx = lv.fx;
    fx.pressAt(3, {2, 0});
    fx.moveAt(4, {3, 0});
    fx.moveAt(5, {4.5f, 0});  // into the wall
    fx.moveAt(6, {3.5f, 0});  // clear again
    fx.moveAt(7, {2.5f, 0.5f});
    fx.releaseAt(8, {2.5f, 0.5f});

    fx.run(5);
    Line* stroke = lv.temp->line.get();
    ASSERT_NE(stroke, nullptr);
    EXPECT_TRUE(lv.temp->blocked);
    EXPECT_EQ(stroke->pointsCount, 2);
    // The last point stays where growth stopped and does not follow the finger into the wall.
    expectVecNear(lv.temp->lastPoint, fx.seen({3, 0}));

    for (Vec2 finger : {Vec2{3.5f, 0}, Vec2{2.5f, 0.5f}}) {
      fx.run(1);
      EXPECT_EQ(stroke->pointsCount, 2) << "no growth once blocked, even off the wall";
      // Holds just the two ends of the ghost, written anew each frame. It is not the list of the
      // stroke's own points.
      ASSERT_EQ(lv.temp->points.size(), 2u);
      expectVecNear(lv.temp->points[0], fx.seen({3, 0}));
      expectVecNear(lv.temp->points[1], fx.seen(finger));
      if (ghostTemplate) {
        Line* ghost = lv.temp->ghost();
        ASSERT_NE(ghost, nullptr);
        ink::LineRenderer* r = ghost->lineRenderer.get();
        ASSERT_EQ(r->positionCount(), 2);
        expectVecNear(r->getPosition(0).xy(), fx.seen({3, 0}));
        expectVecNear(r->getPosition(1).xy(), fx.seen(finger));
        // The ghost tapers from the full width of pen 0 at the stroke to half of it at the finger.
        EXPECT_FLOAT_EQ(r->startWidth, 0.1f);
        EXPECT_FLOAT_EQ(r->endWidth, 0.05f);
        EXPECT_FALSE(ghost->rb->simulated()) << "a ghost never falls";
      } else {
        EXPECT_EQ(lv.temp->ghost(), nullptr);
        EXPECT_TRUE(fx.feedback->ghostShowing());
        expectVecNear(fx.feedback->ghostFrom(), fx.seen({3, 0}));
      }
    }

    fx.run(1);  // the lift
    EXPECT_FALSE(lv.temp->blocked);
    EXPECT_EQ(lv.temp->ghost(), nullptr);
    EXPECT_FALSE(fx.feedback->ghostShowing());
    // The controller lets go of the ghost in the lift frame, but the scene is searched one frame
    // later, when the object itself has gone.
    fx.run(1);
    auto strokes = lv.strokes();
    ASSERT_EQ(strokes.size(), 1u) << "the ghost's object is gone";
    EXPECT_EQ(strokes[0], stroke);
    EXPECT_EQ(stroke->pointsCount, 2) << "kept as drawn up to the block";
    EXPECT_EQ(stroke->gameObject().tag, "Line");

    // The next touch grows again.
    fx.pressAt(fx.frame() + 1, {0, 2});
    fx.moveAt(fx.frame() + 2, {0.5f, 2});
    fx.run(2);
    ASSERT_FALSE(lv.temp->line.empty());
    EXPECT_EQ(lv.temp->line->pointsCount, 2);
  }
}

// Frames 3 and 4 are inside the wall, frame 5 is clear and frame 6 gives the first point. A late
// start only creates the stroke, so its first point is (1.5, 0) and not the (2, 0) where the way
// became clear.
TEST(TempDrawLine, PressOnABlockStartsTheStrokeAtTheFirstClearFrame) {
  TempLevel lv;
  LevelFixture& fx = lv.fx;
  fx.pressAt(3, {5, 0});
  fx.moveAt(4, {5, 0.5f});
  fx.moveAt(5, {2, 0});
  fx.moveAt(6, {1.5f, 0});
  fx.releaseAt(7, {1.5f, 0});
  fx.run(4);
  // Blocked with no stroke differs from a block in mid-stroke: here the touch goes on trying, and
  // the first clear frame lifts the block.
  EXPECT_TRUE(lv.temp->blocked);
  EXPECT_TRUE(lv.temp->line.empty());
  EXPECT_TRUE(fx.feedback->markShowing()) << "the refused press is answered";
  EXPECT_TRUE(fx.refusedAudio->isPlaying());
  EXPECT_FALSE(fx.drawingAudio->enabled());

  fx.run(1);  // frame 5: clear
  ASSERT_FALSE(lv.temp->line.empty());
  EXPECT_EQ(lv.temp->line->pointsCount, 0) << "its first point comes next frame";
  EXPECT_FALSE(lv.temp->blocked);
  EXPECT_TRUE(fx.drawingAudio->enabled());
  fx.run(1);
  ASSERT_EQ(lv.temp->line->pointsCount, 1);
  expectVecNear(lv.temp->line->points[0], fx.seen({1.5f, 0}));
  fx.run(2);
  EXPECT_EQ(lv.temp->countLine, 1);

  // Released in the frame it started: nothing was drawn, so nothing is left or counted.
  TempLevel quick;
  quick.fx.pressAt(3, {5, 0});
  quick.fx.moveAt(4, {2, 0});
  // The lift comes in the very frame the stroke is created, before it has a point. The empty
  // stroke must be removed, stay out of both counts and still let the held pieces go.
  quick.fx.releaseAt(5, {2, 0});
  quick.fx.run(6);
  EXPECT_TRUE(quick.strokes().empty());
  EXPECT_EQ(quick.temp->countLine, 0);
  EXPECT_EQ(quick.fx.ui->tempCount, 0);
  EXPECT_EQ(quick.fx.boxBody->bodyType(), BodyType::Dynamic);
}

TEST(TempDrawLine, BlockingRadiusIsHalfThePenWidthAtTheFinger) {
  struct Case {
    int pen;
    // 0.07 from the wall (0.06 from its collision skin): radius 0.05 clears it, 0.07 and
    // 0.08 do not
    bool blocked;
  } cases[] = {{0, false}, {7, true}, {9, true}};
  for (Case c : cases) {
    SCOPED_TRACE("pen " + std::to_string(c.pen));
    TempLevel lv(c.pen);
    LevelFixture& fx = lv.fx;
    Vec2 at{4 - 0.07f, 0};
    // The trip through the screen can shift the finger a little. The real gap is checked first,
    // because a small shift could carry it past one of the radii and make the cases meaningless.
    float gap = 4 - fx.seen(at).x;
    ASSERT_GT(gap, 0.065f);
    ASSERT_LT(gap, 0.075f);
    fx.pressAt(3, at);
    fx.run(3);
    EXPECT_FLOAT_EQ(lv.temp->lineWidth, stroke::penWidth(c.pen));
    // The cast and the stroke must agree: a hit means that no stroke was started.
    EXPECT_EQ(lv.temp->castHit(), c.blocked);
    EXPECT_EQ(lv.temp->line.empty(), c.blocked);
  }
}

// The pause holds back drawing but not the lift. The touch goes down while paused, the stroke
// starts on resuming in frame 5 and gets its point in frame 6, and the lift in frame 7 comes
// during a second pause.
TEST(TempDrawLine, PausedPressDrawsNothingUntilResumedAndTheLiftStillFinishes) {
  TempLevel lv;
  LevelFixture& fx = lv.fx;
  fx.ui->stopDrawLine = true;
  fx.pressAt(3, {0, 2});
  fx.moveAt(4, {0.3f, 2});
  fx.run(4);
  EXPECT_TRUE(lv.temp->line.empty());

  fx.ui->stopDrawLine = false;
  fx.moveAt(5, {0.6f, 2});
  fx.moveAt(6, {0.9f, 2});
  fx.run(1);
  ASSERT_FALSE(lv.temp->line.empty()) << "the drag goes on as soon as drawing is back";
  fx.run(1);
  EXPECT_EQ(lv.temp->line->pointsCount, 1);

  fx.ui->stopDrawLine = true;
  fx.releaseAt(7, {0.9f, 2});
  fx.run(1);
  // If the pause swallowed the lift, the stroke would stay open and uncounted with no finger down.
  EXPECT_EQ(lv.temp->countLine, 1);
  EXPECT_TRUE(lv.temp->line.empty());
}

// The edge takes over the stroke's points only from the second one on. A tap has one, so the lift
// adds it again; without that the edge would keep the template's points, away from where the
// finger was.
TEST(TempDrawLine, ATapKeepsItsOutlineWhereItWasDrawn) {
  TempLevel lv;
  LevelFixture& fx = lv.fx;
  fx.pressAt(3, {-2, 2});
  fx.releaseAt(4, {-2, 2});
  fx.run(4);
  auto strokes = lv.strokes();
  ASSERT_EQ(strokes.size(), 1u);
  Vec2 at = fx.seen({-2, 2});
  ASSERT_EQ(strokes[0]->pointsCount, 2);
  EXPECT_EQ(strokes[0]->points[1], strokes[0]->points[0]);
  EXPECT_EQ(strokes[0]->edge->points(), strokes[0]->points) << "not the template's own points";
  expectVecNear(strokes[0]->points[0], at);
}

// The first stroke uses up the limit of 1. The second touch is then refused at its press, and the
// drag must not start a stroke late, as it would after a press on a wall.
TEST(TempDrawLine, SpentInkRefusesThePressAndTheDragAfterIt) {
  TempLevel lv;
  LevelFixture& fx = lv.fx;
  lv.temp->strokeLimit = 1;
  fx.pressAt(3, {0, 2});
  fx.moveAt(4, {0.5f, 2});
  fx.releaseAt(5, {0.5f, 2});
  fx.run(5);
  ASSERT_EQ(lv.temp->countLine, 1);
  // Using the last stroke does not show the note; the refused press does.
  EXPECT_FALSE(fx.inkNote->activeSelf());

  fx.pressAt(8, {-2, 2});
  for (uint64_t f = 9; f < 14; ++f) fx.moveAt(f, {-2 + 0.2f * float(f - 8), 2});
  fx.run(3);  // the press frame
  EXPECT_TRUE(fx.feedback->markShowing());
  EXPECT_TRUE(fx.refusedAudio->isPlaying());
  EXPECT_TRUE(fx.inkNote->activeSelf());
  // Runs past the last move with the finger still down, so every frame of the drag had its chance
  // to start a stroke.
  fx.run(7);
  EXPECT_TRUE(lv.temp->line.empty());
  EXPECT_EQ(lv.strokes().size(), 1u);
}

// Line and Line1 share one body here. The controller holds it while drawing and makes it dynamic
// after the lift, and Line1 pushes only a dynamic body, so the rise begins once the stroke is let
// go.
TEST(TempDrawLine, StrokesOfAWaterLevelRiseAfterTheLift) {
  TempLevel lv(0, true, "120");
  LevelFixture& fx = lv.fx;
  // The pen's stroke template also carries Line1, which takes the level's water physics.
  testing::writeFile(fx.resourceDir() / "Float.json", R"({"root": {"name": "Float", "components": [
    {"type": "LineRenderer"},
    {"type": "Rigidbody2D", "bodyType": "dynamic"},
    {"type": "EdgeCollider2D", "points": [[0, 0], [0.02, 0]], "edgeRadius": 0.05},
    {"type": "Line", "lineRenderer": ".", "rb": ".", "edge": "."},
    {"type": "Line1", "rb": "."}]}})");
  // Replaces the template of pen 0, the pen this level uses, before any press can make a stroke
  // from it.
  lv.temp->linePrefabs[0] = fx.engine().templates().load("Float");
  fx.pressAt(3, {-1, 0});
  fx.moveAt(4, {0, 0});
  fx.releaseAt(5, {0, 0});
  fx.run(6);
  auto strokes = lv.strokes();
  ASSERT_EQ(strokes.size(), 1u);
  ink::Rigidbody2D* body = strokes[0]->rb.get();
  EXPECT_EQ(body->gravityScale(), 0);
  EXPECT_EQ(body->bodyType(), BodyType::Dynamic);
  float y0 = body->position().y;
  fx.run(30);
  EXPECT_NEAR(body->velocity().y, 50.f / 60.f, 1e-3f);
  // Half a second at 0.833 units/s is about 0.417 units, so 0.3 leaves room for a frame or two of
  // delay.
  EXPECT_GT(body->position().y - y0, 0.3f) << "floats up";
}

}  // namespace
}  // namespace inkfall
