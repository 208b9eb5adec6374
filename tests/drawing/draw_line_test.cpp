// The drawing controller in a small level: taps, long strokes, blocked presses, the drawing
// pause, a second finger, freezing and releasing the level's bodies, the level's ink running
// out (in the small level and in the real one with its HUD and restart), and the failure cases.
#include "drawing/draw_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "platform/base/log.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"
#include "play/basic_mode_gc.h"
#include "play/ui_control.h"
#include "save/keys.h"
#include "support/harness.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

using ink::BodyType;
using ink::Vec2;
using testing::LevelFixture;
using testing::LevelOptions;
using testing::expectVecNear;

// Lets a test equate frames with points: even a pen that stands still gains one point per frame,
// which the mass and point-limit tests count on.
LevelOptions everyPoint() {
  LevelOptions o;
  o.linePointsMinDistance = 0;  // every frame's pen position is accepted
  return o;
}

TEST(DrawLine, TapMakesTwoCoincidingPointsOfMassFourHundredths) {
  LevelFixture fx;
  fx.pressAt(3, {0, 1});
  fx.releaseAt(4, {0, 1});
  fx.run(5);

  auto strokes = fx.strokes();
  ASSERT_EQ(strokes.size(), 1u);
  Line* s = strokes[0];
  Vec2 at = fx.seen({0, 1});
  ASSERT_EQ(s->pointsCount, 2);
  expectVecNear(s->points[0], at);
  // Exact equality, unlike the tolerance on the line above: the second point has to be the same
  // value as the first, not merely close to it.
  EXPECT_EQ(s->points[1], s->points[0]);
  EXPECT_FLOAT_EQ(s->rb->mass(), 0.04f);
  EXPECT_TRUE(s->rb->simulated());
  EXPECT_EQ(s->gameObject().layer(), 0);
  EXPECT_EQ(s->gameObject().parent(), fx.drawObject);
  EXPECT_EQ(fx.draw->countLine, 1);
  EXPECT_EQ(fx.ui->tempCount, 1);
  EXPECT_TRUE(fx.draw->line.empty());
  EXPECT_TRUE(fx.penCircle->isTrigger());
  // The closing circle sits on the last point.
  auto circles = s->gameObject().getComponents<ink::CircleCollider2D>();
  ASSERT_FALSE(circles.empty());
  expectVecNear(circles.back()->offset(), at);
}

TEST(DrawLine, MassIsTwoHundredthsPerPointUpToTwo) {
  struct Case {
    int drawFrames;  // frames with the pointer held, the press frame included
    int points;
    float mass;
  };
  // Expected mass is the smaller of 0.02 * points and 2: 50 points give 1.0, 100 just reach 2.0,
  // and 101 and 150 stay there. One held frame still yields two points, as in the tap test, so the
  // first row pairs 1 with 2 and a mass of 0.04.
  for (Case c : {Case{1, 2, 0.04f}, Case{50, 50, 1.0f}, Case{100, 100, 2.0f}, Case{101, 101, 2.0f},
                 Case{150, 150, 2.0f}}) {
    SCOPED_TRACE(std::to_string(c.drawFrames) + " frames");
    LevelFixture fx(everyPoint());
    fx.pressAt(3, {-2, 2});
    // The release frame no longer counts as held. With 50 held frames the pointer is down on
    // frames 3 to 52 and goes up on 53, and the run continues one frame beyond that.
    fx.releaseAt(3 + c.drawFrames, {-2, 2});
    fx.run(4 + c.drawFrames);
    auto strokes = fx.strokes();
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0]->pointsCount, c.points);
    EXPECT_EQ(strokes[0]->lineRenderer->positionCount(), c.points);
    EXPECT_FLOAT_EQ(strokes[0]->rb->mass(), c.mass);
  }
}

TEST(DrawLine, LevelStandsStillWhileDrawingAndEveryBodyEndsDynamic) {
  // The level gets one body of each type: the fixture's box is dynamic, the elevator kinematic and
  // the shelf static. Drawing must make all three static, and the release must make all three
  // dynamic, whatever they were before.
  LevelFixture fx;
  auto* elevator = fx.scene().createObject("Elevator", fx.root);
  elevator->transform().setLocalPosition({-6, 0});
  auto* elevatorBody = elevator->addComponent<ink::Rigidbody2D>();
  elevatorBody->setBodyType(BodyType::Kinematic);
  elevator->addComponent<ink::BoxCollider2D>();
  auto* shelf = fx.scene().createObject("Shelf", fx.root);
  shelf->transform().setLocalPosition({-6, 2});
  auto* shelfBody = shelf->addComponent<ink::Rigidbody2D>();
  shelfBody->setBodyType(BodyType::Static);
  shelf->addComponent<ink::BoxCollider2D>();
  // The pen starts as kinematic so that both halves of the test say something: during the stroke
  // it keeps this type while the others turn static, and after the release it has become dynamic
  // with them.
  fx.penBody->setBodyType(BodyType::Kinematic);

  fx.pressAt(3, {0, 2});
  for (int f = 4; f < 10; ++f) fx.moveAt(f, {0.2f * float(f - 3), 2});
  fx.releaseAt(10, {1.4f, 2});
  // Stops in mid-stroke at frame 6, with the later moves and the release at frame 10 still queued.
  // The run(5) further down carries on to frame 11, just past the release.
  fx.run(6);

  ASSERT_EQ(fx.strokes().size(), 1u);
  Line* s = fx.strokes()[0];
  EXPECT_TRUE(fx.draw->levelFrozen());
  EXPECT_EQ(fx.boxBody->bodyType(), BodyType::Static);
  EXPECT_EQ(elevatorBody->bodyType(), BodyType::Static);
  EXPECT_EQ(shelfBody->bodyType(), BodyType::Static);
  // An open stroke is static, not simulated and on layer 3. Finishing it turns simulation on and,
  // as the tap test checks, puts it on layer 0.
  EXPECT_EQ(s->rb->bodyType(), BodyType::Static);
  EXPECT_FALSE(s->rb->simulated());
  EXPECT_EQ(s->gameObject().layer(), 3);
  EXPECT_EQ(fx.penBody->bodyType(), BodyType::Kinematic) << "the pen keeps moving";
  EXPECT_TRUE(fx.drawingAudio->enabled());
  EXPECT_TRUE(fx.blockUI->activeSelf());
  EXPECT_FALSE(fx.penCircle->isTrigger());
  EXPECT_GT(s->pointsCount, 2);

  fx.run(5);
  EXPECT_FALSE(fx.draw->levelFrozen());
  for (ink::Rigidbody2D* body : {fx.boxBody, elevatorBody, shelfBody, s->rb.get(), fx.penBody})
    EXPECT_EQ(body->bodyType(), BodyType::Dynamic) << body->gameObject().name;
  EXPECT_FALSE(fx.drawingAudio->enabled());
  EXPECT_FALSE(fx.blockUI->activeSelf());
  EXPECT_TRUE(fx.penCircle->isTrigger());
  EXPECT_TRUE(s->rb->simulated());
}

TEST(DrawLine, BlockedPressStartsLateWithoutSoundOverlayOrFreezing) {
  LevelFixture fx;
  fx.pressAt(3, {5, 0});  // inside the wall
  fx.run(3);
  EXPECT_TRUE(fx.strokes().empty());
  expectVecNear(fx.pen->transform().position().xy(), fx.seen({5, 0}));
  EXPECT_TRUE(fx.draw->line.empty());

  // Dragging off the wall: the pen follows and the stroke starts once it is clear.
  fx.moveAt(4, {1, 0});
  // How long the pen needs to get clear depends on its movement, so the test waits up to 30 frames
  // for the stroke instead of naming a frame.
  ASSERT_TRUE(fx.h().runUntil([&] { return !fx.draw->line.empty(); }, 30));
  EXPECT_EQ(fx.draw->line->pointsCount, 0) << "its first point comes next frame";
  fx.run(3);
  EXPECT_GT(fx.draw->line->pointsCount, 0);
  EXPECT_FALSE(fx.drawingAudio->enabled());
  EXPECT_FALSE(fx.blockUI->activeSelf());
  EXPECT_FALSE(fx.draw->levelFrozen());
  EXPECT_EQ(fx.boxBody->bodyType(), BodyType::Dynamic);

  fx.releaseAt(fx.frame() + 1, {1, 0});
  fx.run(2);
  // A stroke that started late is still finished and counted like any other, even though it never
  // froze the level.
  ASSERT_EQ(fx.strokes().size(), 1u);
  EXPECT_TRUE(fx.strokes()[0]->rb->simulated());
  EXPECT_EQ(fx.ui->tempCount, 1);
}

TEST(DrawLine, BlockedReleaseOnlyHidesOverlayAndSound) {
  LevelFixture fx;
  // Press and release both lie inside the wall, so no stroke is opened in between and the release
  // has nothing to finish or count.
  fx.pressAt(3, {5, 0});
  fx.releaseAt(4, {5, 0});
  fx.run(5);
  EXPECT_TRUE(fx.strokes().empty());
  EXPECT_EQ(fx.ui->tempCount, 0);
  EXPECT_EQ(fx.draw->countLine, 0);
  EXPECT_EQ(fx.boxBody->bodyType(), BodyType::Dynamic);
}

TEST(DrawLine, RefusedPressLeavesAShortMarkAndASoftNoButNoStroke) {
  LevelFixture fx;
  fx.pressAt(3, {5, 0});  // inside the wall
  // Looks on the frame of the press, while the short mark is still up; the run(40) below outlasts
  // it.
  fx.run(3);
  EXPECT_TRUE(fx.feedback->markShowing());
  expectVecNear(fx.feedback->markAt(), fx.seen({5, 0}));
  EXPECT_TRUE(fx.refusedAudio->isPlaying());
  EXPECT_FALSE(fx.drawingAudio->enabled());
  EXPECT_FALSE(fx.blockUI->activeSelf());

  fx.releaseAt(4, {5, 0});
  fx.run(40);  // longer than the mark lasts
  EXPECT_FALSE(fx.feedback->markShowing());
  EXPECT_TRUE(fx.strokes().empty());
  EXPECT_EQ(fx.ui->tempCount, 0);
  EXPECT_EQ(fx.draw->countLine, 0);

  // A press on free paper is not refused.
  LevelFixture clear;
  clear.pressAt(3, {0, 1});
  clear.releaseAt(4, {0, 1});
  clear.run(5);
  EXPECT_FALSE(clear.feedback->markShowing());
  EXPECT_FALSE(clear.refusedAudio->isPlaying());
  EXPECT_EQ(clear.ui->tempCount, 1);
}

TEST(DrawLine, PenHeldBackByAWallShowsTheCutToTheFingerWhileDrawing) {
  LevelFixture fx(everyPoint());
  fx.pressAt(3, {1, 0});
  // The finger goes from x = 1 on frame 4 to x = 5 on frame 24 and stays there, inside the wall.
  // The run(30) leaves six more frames for the pen to fall behind, so the ghost has a gap to show.
  for (int f = 4; f <= 24; ++f) fx.moveAt(f, {1 + 0.2f * float(f - 4), 0});  // into the wall
  fx.run(30);
  ASSERT_TRUE(fx.draw->line.get());
  ASSERT_TRUE(fx.feedback->ghostShowing());
  expectVecNear(fx.feedback->ghostFrom(), fx.pen->transform().position().xy(), 0.05f);
  expectVecNear(fx.feedback->ghostTo(), fx.seen({5, 0}));
  EXPECT_FALSE(fx.feedback->markShowing()) << "the stroke was accepted";

  // Back on free paper the pen catches up and the ghost goes.
  fx.moveAt(fx.frame() + 1, {1, 1});
  // The speed tells whether the pen is held back: it is 10 while the pen touches the wall, as the
  // next test checks, and 50 once it is free. Waiting for 50 avoids guessing how many frames that
  // takes.
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.draw->speed == 50; }, 30));
  fx.run(2);
  EXPECT_FALSE(fx.feedback->ghostShowing());
  fx.releaseAt(fx.frame() + 1, {1, 1});
  fx.run(2);
  EXPECT_EQ(fx.ui->tempCount, 1);
  EXPECT_FALSE(fx.feedback->ghostShowing());
}

TEST(DrawLine, PenTouchingABlockingColliderFollowsSlowlyAndStillDraws) {
  LevelFixture fx(everyPoint());
  fx.pressAt(3, {1, 0});
  for (int f = 4; f <= 24; ++f) fx.moveAt(f, {1 + 0.2f * float(f - 4), 0});  // into the wall
  fx.run(40);
  Line* s = fx.draw->line.get();
  ASSERT_TRUE(s);
  EXPECT_LT(fx.pen->transform().position().x, 4.0f) << "the solid pen stops at the wall";
  EXPECT_FLOAT_EQ(fx.draw->speed, 10);
  // With everyPoint a pen stuck in place still records, so five more frames must add exactly five
  // points. Touching the wall slows the pen but does not interrupt the stroke.
  int before = s->pointsCount;
  fx.run(5);
  EXPECT_EQ(s->pointsCount, before + 5) << "points are added while blocked";

  fx.moveAt(fx.frame() + 1, {1, 1});
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.draw->speed == 50; }, 30));
}

TEST(DrawLine, PenNeverPassesTheFingerOnSlowFrames) {
  // A frame of 3/60 s steps the physics three times on one velocity: the follow gain must not
  // carry the pen past the finger, or the stroke zig-zags (and, past twice the gap, grows).
  LevelFixture fx(everyPoint());
  // Ticks the engine directly, because the length of each frame matters here; input therefore goes
  // straight to the engine instead of through the fixture's frame queue.
  ink::Engine& e = fx.engine();
  fx.run(2);
  e.input().mouseDown(fx.screen({-2, 2}));
  e.tick(3.0 / 60);
  e.input().mouseMove(fx.screen({2, 2}));
  const float finger = fx.seen({2, 2}).x;
  for (int frame = 0; frame < 20; ++frame) {
    e.tick(3.0 / 60);
    // Checked after each tick and not just at the end, since an overshoot that is corrected later
    // would already have left its bend in the stroke.
    ASSERT_LE(fx.pen->transform().position().x, finger + 0.01f) << "frame " << frame;
  }
  // Without this a pen that hardly moved would pass the loop above. After 20 ticks of 3/60 s, one
  // second in all, it must have reached the finger.
  EXPECT_NEAR(fx.pen->transform().position().x, finger, 0.05f);
  ASSERT_TRUE(fx.draw->line.get());
}

TEST(DrawLine, PauseStopsPressAndDragButNotTheRelease) {
  {
    SCOPED_TRACE("paused before the press");
    LevelFixture fx;
    fx.run(2);
    // Set after frame 2, so the pause is already in force when the press arrives on frame 3. The
    // second block sets it only once a stroke is open.
    fx.ui->stopDrawLine = true;
    fx.pressAt(3, {0, 1});
    fx.moveAt(4, {1, 1});
    fx.releaseAt(6, {1, 1});
    fx.run(6);
    EXPECT_TRUE(fx.strokes().empty());
    EXPECT_FALSE(fx.drawingAudio->enabled());
    EXPECT_EQ(fx.ui->tempCount, 0);
  }
  {
    SCOPED_TRACE("paused while drawing");
    LevelFixture fx(everyPoint());
    fx.pressAt(3, {0, 1});
    fx.run(5);
    Line* s = fx.draw->line.get();
    ASSERT_TRUE(s);
    int points = s->pointsCount;
    fx.ui->stopDrawLine = true;
    fx.moveAt(fx.frame() + 1, {1, 1});
    fx.run(3);
    EXPECT_EQ(s->pointsCount, points) << "no point while paused";
    // stopDrawLine is still true here. The release must get through all the same, or the open
    // stroke would stay without physics and the level's bodies would stay static.
    fx.releaseAt(fx.frame() + 1, {1, 1});
    fx.run(2);
    EXPECT_TRUE(s->rb->simulated());
    EXPECT_EQ(fx.ui->tempCount, 1);
    EXPECT_EQ(fx.boxBody->bodyType(), BodyType::Dynamic);
  }
}

TEST(DrawLine, SecondFingerSuppressesHandlingAndANewPressLeavesTheOldStroke) {
  LevelFixture fx(everyPoint());
  auto finger = [&](uint64_t f, auto fn) { fx.h().at(f, fn); };
  Vec2 a = fx.screen({-2, 1}), b = fx.screen({2, 3}), c = fx.screen({0, 2});
  // Finger 1 starts the stroke on frame 3 and finger 2 joins on frame 5. Finger 1 then moves on
  // frame 6 and lifts on frame 8 while finger 2 is still down; finger 2 lifts on frame 10. Neither
  // lift may finish the stroke, which is why the checks after frame 11 still find it open.
  finger(3, [=](ink::Input& in) { in.fingerDown(1, a); });
  finger(4, [=](ink::Input& in) { in.fingerMove(1, a + Vec2(5, 0)); });
  finger(5, [=](ink::Input& in) { in.fingerDown(2, b); });
  finger(6, [=](ink::Input& in) { in.fingerMove(1, a + Vec2(30, 0)); });
  finger(8, [=](ink::Input& in) { in.fingerUp(1, a + Vec2(30, 0)); });  // two touches
  finger(10, [=](ink::Input& in) { in.fingerUp(2, b); });
  fx.run(4);
  Line* first = fx.draw->line.get();
  ASSERT_TRUE(first);
  int points = first->pointsCount;
  fx.run(7);
  EXPECT_EQ(first->pointsCount, points) << "no drawing with two fingers down";
  EXPECT_FALSE(first->rb->simulated()) << "a release with two touches finishes nothing";
  EXPECT_EQ(fx.ui->tempCount, 0);
  EXPECT_EQ(fx.draw->line.get(), first);

  // A lone new touch opens a second stroke that takes the place of the first in draw->line. The
  // first is therefore never finished: there are two stroke objects, but tempCount is only 1.
  finger(12, [=](ink::Input& in) { in.fingerDown(3, c); });
  finger(14, [=](ink::Input& in) { in.fingerUp(3, c); });
  fx.run(4);
  ASSERT_EQ(fx.strokes().size(), 2u);
  EXPECT_FALSE(first->rb->simulated()) << "the replaced stroke stays without physics";
  EXPECT_EQ(first->gameObject().layer(), 3);
  // Picks whichever stroke is not the first, so the test does not depend on the order strokes()
  // returns.
  Line* second = fx.strokes()[0] == first ? fx.strokes()[1] : fx.strokes()[0];
  EXPECT_TRUE(second->rb->simulated());
  EXPECT_EQ(second->gameObject().layer(), 0);
  EXPECT_EQ(fx.ui->tempCount, 1);
}

TEST(DrawLine, PenWidthsAndTheFixedPenCollider) {
  struct Case {
    int pen;
    float width;
  };
  // The pen number picks the template and its width, and both stroke colliders use half that
  // width: pen 7 has width 0.16, so its edge and circle radii are 0.08. The pen's own circle stays
  // at 0.05 for each of these pens.
  for (Case c : {Case{0, 0.1f}, Case{3, 0.1f}, Case{6, 0.12f}, Case{7, 0.16f}, Case{8, 0.1f},
                 Case{9, 0.14f}}) {
    SCOPED_TRACE("pen " + std::to_string(c.pen));
    LevelOptions o;
    o.pen = c.pen;
    LevelFixture fx(o);
    fx.pressAt(3, {0, 1});
    fx.releaseAt(4, {0, 1});
    fx.run(5);
    EXPECT_FLOAT_EQ(fx.draw->lineWidth, c.width);
    EXPECT_FLOAT_EQ(fx.penCircle->radius(), 0.05f);
    ASSERT_TRUE(fx.draw->linePrefab);
    EXPECT_EQ(fx.draw->linePrefab->resourcePath(), "Line/" + std::to_string(c.pen));
    ASSERT_EQ(fx.strokes().size(), 1u);
    Line* s = fx.strokes()[0];
    EXPECT_FLOAT_EQ(s->lineRenderer->startWidth, c.width);
    EXPECT_FLOAT_EQ(s->edge->edgeRadius(), c.width * 0.5f);
    EXPECT_FLOAT_EQ(s->circleRadius(), c.width * 0.5f);
  }
}

// The stroke object vanished while drawing: the release still frees the level.
TEST(DrawLine, ReleaseAfterTheStrokeVanishedStillReleasesTheLevel) {
  LevelFixture fx;
  fx.pressAt(3, {0, 1});
  fx.moveAt(4, {0.5f, 1});
  fx.run(5);
  ASSERT_TRUE(fx.draw->line);
  ASSERT_TRUE(fx.draw->levelFrozen());
  fx.scene().destroy(&fx.draw->line->gameObject());  // gone at the end of the next frame
  fx.run(1);
  ASSERT_FALSE(fx.draw->line);
  fx.releaseAt(fx.frame() + 1, {0.5f, 1});
  fx.run(1);
  // The release must free the level without relying on the stroke, which is gone by now. Nothing
  // is counted, because there is no stroke left to finish.
  EXPECT_FALSE(fx.draw->levelFrozen());
  EXPECT_EQ(fx.boxBody->bodyType(), BodyType::Dynamic);
  EXPECT_FALSE(fx.blockUI->activeSelf());
  EXPECT_FALSE(fx.drawingAudio->enabled());
  EXPECT_TRUE(fx.penCircle->isTrigger());
  EXPECT_EQ(fx.ui->tempCount, 0);
  EXPECT_TRUE(fx.draw->line.empty());
}

// Started late, released before its first point: nothing was drawn, nothing is left or counted.
TEST(DrawLine, StrokeReleasedBeforeItsFirstPointIsRemoved) {
  LevelFixture fx;
  fx.pressAt(3, {5, 0});  // blocked
  fx.run(3);
  // Moves the pen itself off the wall rather than waiting for it to follow, so the stroke opens on
  // a known frame, 4. Its first point would come a frame later, and the release on frame 5 gets in
  // before it.
  fx.pen->transform().setPosition(fx.seen({0, 1}));  // the pen is clear now
  fx.moveAt(4, {0, 1});
  fx.run(1);
  ASSERT_TRUE(fx.draw->line);
  ASSERT_EQ(fx.draw->line->pointsCount, 0);
  fx.releaseAt(5, {0, 1});
  fx.run(2);
  EXPECT_TRUE(fx.strokes().empty());
  EXPECT_EQ(fx.ui->tempCount, 0);
  EXPECT_EQ(fx.draw->countLine, 0);
  EXPECT_TRUE(fx.penCircle->isTrigger());
  // Goes through every body in the scene, not just the box, so that anything left static by the
  // removed stroke would show up by name.
  for (ink::Rigidbody2D* body : fx.scene().findComponents<ink::Rigidbody2D>())
    EXPECT_EQ(body->bodyType(), BodyType::Dynamic) << body->gameObject().name;
}

TEST(DrawLine, MissingHudOrStrokeTemplateDrawsNothingAndSaysSoOnce) {
  struct Case {
    const char* what;
    LevelOptions options;
    const char* logged;
  };
  LevelOptions noHud;
  noHud.withMainUI = false;
  LevelOptions noTemplate;
  noTemplate.withStrokeTemplates = false;
  for (const Case& c : {Case{"no MainUI", noHud, "no UIControl"},
                        Case{"no stroke template", noTemplate, "no stroke template for pen 0"}}) {
    SCOPED_TRACE(c.what);
    // Created before the fixture, so messages logged while the level is being built are captured
    // too.
    ink::LogCapture log;
    LevelFixture fx(c.options);
    // Seven strokes are tried, starting at frames 3, 7 and so on up to 27. A count of one message
    // then shows that the failure is not reported again for each press.
    for (uint64_t f = 3; f < 30; f += 4) {
      fx.pressAt(f, {0, 1});
      fx.moveAt(f + 1, {1, 1});
      fx.releaseAt(f + 2, {1, 1});
    }
    fx.run(32);
    EXPECT_TRUE(fx.strokes().empty());
    EXPECT_EQ(fx.draw->countLine, 0);
    EXPECT_EQ(log.count(c.logged), 1u);
    EXPECT_FALSE(fx.draw->levelFrozen());
    EXPECT_EQ(fx.boxBody->bodyType(), BodyType::Dynamic);
  }
}

TEST(DrawLine, PressOnAHudButtonDrawsNothing) {
  LevelFixture fx;
  auto* canvas = fx.scene().createObject("Canvas");
  canvas->addComponent<ink::UICanvas>();
  auto* buttonObject = fx.scene().createObject("Restart", canvas);
  ink::addRect(*buttonObject, {0.5f, 0.5f}, {200, 200});
  buttonObject->addComponent<ink::Image>();
  // The click count proves that the press reached the HUD, so the missing stroke is not just lost
  // input. The later press at {-6, 3} proves that drawing still works with a canvas in the scene.
  int clicks = 0;
  buttonObject->addComponent<ink::Button>()->addClickListener([&] { ++clicks; });

  Vec2 centre = fx.engine().screenSize() * 0.5f;
  fx.h().pressAt(3, centre);
  fx.h().releaseAt(4, centre);
  fx.run(5);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(fx.strokes().empty());
  EXPECT_EQ(fx.ui->tempCount, 0);

  fx.pressAt(7, {-6, 3});  // away from the button
  fx.releaseAt(8, {-6, 3});
  fx.run(4);
  EXPECT_EQ(fx.strokes().size(), 1u);
}

// --- The level's ink ---

// Every way a spent level answers a press: no stroke, nothing frozen, the mark, the soft "no"
// and the HUD's note.
void expectRefusedForInk(LevelFixture& fx, size_t strokesBefore, int countBefore) {
  // Call this on the frame of the refused press, because the mark is short. countBefore is
  // compared with both countLine and tempCount, so it fits only levels where each counted stroke
  // raised both.
  EXPECT_EQ(fx.strokes().size(), strokesBefore);
  EXPECT_EQ(fx.draw->countLine, countBefore);
  EXPECT_EQ(fx.ui->tempCount, countBefore);
  EXPECT_FALSE(fx.draw->levelFrozen());
  EXPECT_TRUE(fx.feedback->markShowing());
  EXPECT_TRUE(fx.refusedAudio->isPlaying());
  EXPECT_TRUE(fx.inkNote->activeSelf());
}

TEST(DrawLine, AtTheStrokeLimitTheNextPressIsRefusedAndTheNoteShowsAWhile) {
  LevelFixture fx;
  fx.draw->strokeLimit = 3;
  // Four short strokes are tried, at x = -4, -2, 0 and 2, against a limit of 3. The last pass is
  // already refused and checks nothing itself; it shows in the totals of 3 below.
  for (int i = 0; i < 4; ++i) {
    uint64_t f = fx.frame() + 1;
    Vec2 at{-4.f + 2.f * float(i), 2};
    fx.pressAt(f, at);
    fx.moveAt(f + 1, at + Vec2{0.3f, 0});
    fx.releaseAt(f + 2, at + Vec2{0.3f, 0});
    fx.run(3);
    if (i < 3) {
      EXPECT_EQ(fx.draw->countLine, i + 1);
      EXPECT_FALSE(fx.inkNote->activeSelf()) << "ink was left for stroke " << i + 1;
      EXPECT_FALSE(fx.refusedAudio->isPlaying());
    }
    fx.run(10);
  }
  // The fourth press: the mark is short, so it is looked at on the frame of the press.
  fx.pressAt(fx.frame() + 1, {2, 2});
  fx.run(1);
  expectRefusedForInk(fx, 3, 3);
  // A drag from the refused press draws nothing either.
  for (int k = 1; k <= 10; ++k) fx.moveAt(fx.frame() + uint64_t(k), {2 + 0.1f * float(k), 2});
  fx.run(12);
  EXPECT_EQ(fx.strokes().size(), 3u);
  fx.releaseAt(fx.frame() + 1, {3, 2});
  fx.run(2);
  EXPECT_EQ(fx.draw->countLine, 3);

  // Turns the note's seconds into frames at 60 per second, with five frames to spare.
  fx.run(int(fx.ui->inkNoteSeconds * 60) + 5);
  EXPECT_FALSE(fx.inkNote->activeSelf()) << "the note goes after its time";
}

TEST(DrawLine, AStrokeStopsGrowingAtThePointLimitAndThenNothingMoreIsDrawn) {
  LevelFixture fx(everyPoint());
  fx.draw->pointLimit = 100;
  fx.pressAt(3, {-6, 2});
  // The finger travels for 150 frames, from x = -6 to x = 3, but the ink lasts for only 100
  // points. The run(80) stops before it runs dry, and the run(75) after it goes to frame 155, past
  // the last move, with the pointer still held.
  for (int f = 4; f < 154; ++f) fx.moveAt(f, {-6 + 0.06f * float(f - 3), 2});
  fx.run(80);
  ASSERT_NE(fx.draw->line.get(), nullptr);
  EXPECT_FALSE(fx.inkNote->activeSelf()) << "ink is left at 80 points";
  fx.run(75);
  Line* stroke = fx.draw->line.get();
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(stroke->pointsCount, 100);
  EXPECT_TRUE(fx.inkNote->activeSelf()) << "the player sees why the stroke stopped";
  EXPECT_FALSE(fx.feedback->markShowing()) << "no press was refused";
  fx.releaseAt(fx.frame() + 1, {3, 2});
  fx.run(3);
  ASSERT_EQ(fx.draw->countLine, 1);
  // The one finished stroke has used all 100 points, so the press that follows is refused because
  // of the points, not because of the number of strokes.
  EXPECT_EQ(fx.draw->pointsFinished(), 100);
  EXPECT_TRUE(stroke->rb->simulated()) << "the dry stroke is finished as any other";

  fx.run(10);
  fx.pressAt(fx.frame() + 1, {0, 3});
  fx.run(1);
  expectRefusedForInk(fx, 1, 1);
}

TEST(DrawLine, InkLimitsFromDataOutsideTheirRangeAreNamedErrors) {
  LevelFixture fx;
  // Pastes the value into the JSON without quotes, so 1.5 and -5 reach the parser as numbers and
  // are refused for their value, not for being strings.
  auto parse = [&](const std::string& field, const std::string& value, std::string* err) {
    return fx.engine().templates().parseText(
        R"({"root": {"name": "Draw", "components": [{"type": "DrawLine", ")" + field +
            "\": " + value + "}]}}",
        "ink.json", err);
  };
  struct Case {
    const char* field;
    const char* value;
  } bad[] = {{"strokeLimit", "0"}, {"strokeLimit", "2001"},  {"strokeLimit", "1.5"},
             {"pointLimit", "99"}, {"pointLimit", "200001"}, {"pointLimit", "-5"}};
  for (const Case& c : bad) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    std::string err;
    EXPECT_FALSE(parse(c.field, c.value, &err));
    // The message must hold the source name and the path to the field, for example "ink.json:
    // /root/components/0/strokeLimit", so that whoever edits the data can find the bad entry.
    EXPECT_NE(err.find("ink.json: /root/components/0/" + std::string(c.field)), std::string::npos)
        << err;
  }
  std::string err;
  // A good value is followed through to a live component, to show that it is stored and not merely
  // accepted.
  ink::Prefab good = parse("strokeLimit", "7", &err);
  ASSERT_TRUE(good) << err;
  ink::GameObject* o = fx.engine().templates().instantiate(*good, fx.scene(), nullptr, &err);
  ASSERT_NE(o, nullptr) << err;
  EXPECT_EQ(o->getComponent<DrawLine>()->strokeLimit, 7);
}

// The real level 1 with its HUD: the spent ink is said in words that ask for a restart, and the
// restart button gives the level its ink back.
TEST(DrawLine, InTheRealLevelSpentInkIsSaidOnTheHudAndRestartGivesItBack) {
  ink::testing::Harness h(false);
  h.prefs().setInt(keys::kLoadLevel, 1);
  ASSERT_TRUE(h.engine().loadScene(levels::kPlayScene));
  h.run(2);
  // Looks both parts up afresh on each call, because the restart replaces them and pointers taken
  // earlier must not be used afterwards.
  auto level = [&] {
    struct Parts {
      DrawLine* draw;
      UIControl* ui;
    } p{h.scene().findComponent<DrawLine>(), h.scene().findComponent<UIControl>()};
    return p;
  };
  auto tap = [&](Vec2 world) {
    uint64_t f = h.engine().time().frame + 1;
    h.pressAt(f, h.toScreen(world));
    h.releaseAt(f + 1, h.toScreen(world));
    h.run(2);
  };
  auto [draw, ui] = level();
  ASSERT_NE(draw, nullptr);
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(ui->inkNote) << "the HUD has the note";
  EXPECT_FALSE(ui->inkNoteShowing());
  h.scene().findComponent<BasicModeGC>()->setEnabled(false);  // no win in between
  draw->strokeLimit = 2;
  for (float x : {-1.f, 1.f}) {
    tap({x, 3});
    h.run(20);
  }
  ASSERT_EQ(draw->countLine, 2) << "both strokes drawn where the level is clear";
  tap({0, 3});
  EXPECT_EQ(draw->countLine, 2);
  EXPECT_TRUE(draw->refusedAudio->isPlaying());
  ASSERT_TRUE(ui->inkNoteShowing());
  ink::Text* words = ui->inkNote->findChild("Label")->getComponent<ink::Text>();
  std::string said = words->text;
  // The label's capitals are not part of the test, so the text is lowered before the search. The
  // lambda takes unsigned char because std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  std::transform(said.begin(), said.end(), said.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  EXPECT_NE(said.find("restart"), std::string::npos) << words->text;

  // A handle can be asked whether its object is still alive, which the raw pointer cannot. After
  // the click, draw and ui must not be dereferenced.
  ink::Handle<DrawLine> before(draw);
  ink::GameObject* restart = ui->gameObject().findChild("Top/Restart");
  ASSERT_NE(restart, nullptr);
  restart->getComponent<ink::Button>()->click();
  h.run(30);
  EXPECT_FALSE(before.alive());
  auto [again, againUi] = level();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(againUi->inkNoteShowing());
  // The limit of 2 was set by hand on the old component, so the new one needs it again. One tap
  // then counts 1 and leaves ink for another, so the note must stay hidden.
  again->strokeLimit = 2;
  tap({0, 3});
  EXPECT_EQ(again->countLine, 1) << "the restarted level has its ink back";
  EXPECT_FALSE(againUi->inkNoteShowing());
}

// A trapdoor: a plank pinned off centre rests level on its hinge's lower limit. A stroke is
// drawn, then a second one far away; a weight landing on the plank's short side tips it.
TEST(DrawLine, AHingedPlankOnItsLimitStillTurnsAfterLaterStrokes) {
  for (bool startsHeld : {false, true}) {
    SCOPED_TRACE(startsHeld ? "held until the first stroke" : "live from the start");
    LevelFixture fx;
    auto* plank = fx.scene().createObject("Plank", fx.root);
    plank->transform().setLocalPosition({-6, 1});
    auto* plankBody = plank->addComponent<ink::Rigidbody2D>();
    plank->addComponent<ink::BoxCollider2D>()->setSize({2, 0.2f});
    auto* hinge = plank->addComponent<ink::HingeJoint2D>();
    // The plank is 2 wide, so an anchor 0.4 left of its centre leaves 0.6 on the left and 1.4 on
    // the right. The longer right side presses the plank against the lower limit of 0.
    hinge->setAnchor({-0.4f, 0});
    hinge->setLimits(0, 60);
    hinge->setUseLimits(true);
    // Nothing here makes the plank dynamic again by hand: finishing the first stroke does that, as
    // it does for each of the level's bodies. The joint then has to work for a body that began as
    // static.
    if (startsHeld) plankBody->setBodyType(BodyType::Static);
    fx.run(90);
    fx.pressAt(fx.frame() + 1, {0, 2});
    fx.releaseAt(fx.frame() + 3, {0.4f, 2});
    fx.run(300);  // the second stroke comes seconds later, with everything long asleep
    ASSERT_NEAR(hinge->jointAngle(), 0, 1) << "resting on its lower limit";
    fx.pressAt(fx.frame() + 1, {2, 1});
    fx.releaseAt(fx.frame() + 2, {2, 1});
    fx.run(60);
    ASSERT_EQ(fx.strokes().size(), 2u);
    auto* weight = fx.scene().createObject("Weight", fx.root);
    // The hinge is at x = -6.4, so the weight comes down 0.45 to its left, on the short side, and
    // turns the plank away from its lower limit.
    weight->transform().setLocalPosition({-6.85f, 1.5f});
    weight->addComponent<ink::Rigidbody2D>()->setMass(2);
    weight->addComponent<ink::CircleCollider2D>()->setRadius(0.25f);
    float most = 0;  // the weight rolls off a tipped plank, which then falls back level
    for (int i = 0; i < 120; ++i) {
      fx.run(1);
      most = std::max(most, hinge->jointAngle());
    }
    // 30 is half of the range up to the limit of 60, far more than the 1 allowed for resting
    // above, so a slight jolt does not pass as tipping.
    EXPECT_GT(most, 30) << "the weight tips the plank";
  }
}

}  // namespace
}  // namespace inkfall
