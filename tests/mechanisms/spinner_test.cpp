// The spinner: 50 degrees a second in its direction between strokes, still while one is drawn.
#include <gtest/gtest.h>

#include "mechanisms/gai_xoay.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;

struct Spinner {
  explicit Spinner(bool counterClockwise) {
    object = fx.scene().createObject("Spinner", fx.root);
    object->tag = "GaiXoay";
    object->transform().setLocalPosition({0, -1});
    spin = object->addComponent<GaiXoay>();
    spin->huongXoay = counterClockwise;
    fx.run(1);  // start: finds the drawing controller
  }
  float angle() { return object->transform().localRotation(); }

  LevelFixture fx;
  ink::GameObject* object = nullptr;
  GaiXoay* spin = nullptr;
};

TEST(Spinner, TurnsFiftyDegreesASecondInItsDirection) {
  for (bool ccw : {true, false}) {
    SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
    Spinner s(ccw);
    EXPECT_EQ(s.spin->drawLine.get(), s.fx.draw);
    float a0 = s.angle();
    s.fx.run(60);
    EXPECT_NEAR(s.angle() - a0, ccw ? 50.f : -50.f, 1e-3f);
  }
}

TEST(Spinner, StandsStillDuringATwoSecondStrokeThenTurnsAgain) {
  Spinner s(true);
  s.fx.run(30);
  // A stroke held for two seconds (120 frames) in free space above the ground.
  uint64_t f = s.fx.frame() + 1;
  s.fx.pressAt(f, {-4, 2});
  for (int i = 1; i < 120; ++i) s.fx.moveAt(f + i, {-4 + 0.02f * i, 2});
  s.fx.releaseAt(f + 120, {-1.6f, 2});
  s.fx.run(1);
  ASSERT_TRUE(s.fx.draw->line) << "the stroke is being drawn";
  float held = s.angle();
  for (int i = 1; i < 120; ++i) {
    s.fx.run(1);
    ASSERT_TRUE(s.fx.draw->line) << "frame " << i;
    ASSERT_EQ(s.angle(), held) << "frame " << i;
  }
  s.fx.run(1);  // the release
  ASSERT_FALSE(s.fx.draw->line);
  float released = s.angle();
  s.fx.run(60);
  EXPECT_NEAR(s.angle() - released, 50.f, 1e-3f) << "counter-clockwise again";
}

}  // namespace
}  // namespace inkfall
