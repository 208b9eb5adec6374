// The elevator: travel at its fixed speed while a button or an arrow key is held, stops that
// hold it, z set to 0, button and key adding up, and a box riding it.
#include <gtest/gtest.h>

#include "mechanisms/elevate_control.h"
#include "platform/physics/physics.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;

constexpr float kFrame = 1.f / 60.f;
constexpr float kSpeed = 0.2f;  // world units per second

// The small test level with an elevator: stops at (0, 2) and (0, −2), the upper one at depth
// `upperZ`, the platform at `start`, and the HUD's (hidden) elevator buttons.
struct Rig {
  explicit Rig(ink::Vec3 start = {0, 0, 0}, float upperZ = 0) {
    ink::Scene& s = fx.scene();
    up = s.createObject("Top", fx.root);
    up->transform().setLocalPosition({0, 2, upperZ});
    down = s.createObject("Bottom", fx.root);
    down->transform().setLocalPosition({0, -2, 0});
    buttons = s.createObject(ElevateControl::kButtons, fx.mainUI);
    buttons->setActive(false);
    platform = s.createObject("Platform", fx.root);
    platform->transform().setLocalPosition(start);
    elevator = platform->addComponent<ElevateControl>();
    elevator->maxUp = up;
    elevator->maxDown = down;
    fx.run(1);  // start
  }
  ink::Vec3 at() { return platform->transform().position(); }
  void holdKey(ink::Key key) {
    fx.h().at(fx.frame() + 1, [key](ink::Input& in) { in.keyDown(key); });
  }

  LevelFixture fx;
  ink::GameObject* up = nullptr;
  ink::GameObject* down = nullptr;
  ink::GameObject* buttons = nullptr;
  ink::GameObject* platform = nullptr;
  ElevateControl* elevator = nullptr;
};

TEST(Elevator, ShowsTheHudButtonsAndStandsStillWithNothingHeld) {
  Rig r({0, 0.5f, 0});
  EXPECT_TRUE(r.buttons->activeSelf()) << "a level with an elevator shows its buttons";
  EXPECT_FLOAT_EQ(r.elevator->travelSpeed(), kSpeed);
  r.fx.run(60);
  EXPECT_FLOAT_EQ(r.at().y, 0.5f);
}

TEST(Elevator, HeldInputMovesItByItsShareOfTheSpeedEachFrame) {
  struct Case {
    const char* what;
    bool upFlag, downFlag;
    ink::Key key;    // Unknown: none
    float perFrame;  // signed y distance
  };
  const Case cases[] = {
      {"up button", true, false, ink::Key::Unknown, kSpeed * kFrame},
      {"down button", false, true, ink::Key::Unknown, -kSpeed * kFrame},
      {"up arrow", false, false, ink::Key::Up, kSpeed * kFrame},
      {"down arrow", false, false, ink::Key::Down, -kSpeed * kFrame},
      {"up button and up arrow: twice as far", true, false, ink::Key::Up, 2 * kSpeed * kFrame},
      {"up button and down arrow", true, false, ink::Key::Down, 0},
      {"both buttons: up, then down again", true, true, ink::Key::Unknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.fx.gc->up = c.upFlag;
    r.fx.gc->down = c.downFlag;
    if (c.key != ink::Key::Unknown) r.holdKey(c.key);
    r.fx.run(30);
    EXPECT_NEAR(r.at().y, 30 * c.perFrame, 1e-5f);
    EXPECT_FLOAT_EQ(r.at().x, 0);
  }
}

TEST(Elevator, AtItsUpperStopWithUpHeldItStays) {
  Rig r({0, 2, 0});
  r.fx.gc->ElevateUp();
  r.holdKey(ink::Key::Up);
  for (int i = 0; i < 30; ++i) {
    r.fx.run(1);
    ASSERT_EQ(r.at().y, 2.f) << "frame " << i;
  }
  // Coming up from below it arrives on the stop exactly and stays there.
  r.fx.h().at(r.fx.frame() + 1, [](ink::Input& in) { in.keyUp(ink::Key::Up); });
  r.fx.gc->NotElevate();
  r.fx.gc->ElevateDown();
  r.fx.run(60);
  EXPECT_LT(r.at().y, 1.9f);
  r.fx.gc->NotElevate();
  r.fx.gc->ElevateUp();
  r.fx.run(120);
  EXPECT_EQ(r.at().y, 2.f);
}

TEST(Elevator, AStopAtAnotherDepthPutsThePlatformAtZeroOnItsFirstMove) {
  Rig r({0, 0, 3}, /*upperZ=*/5);
  r.fx.run(5);
  EXPECT_FLOAT_EQ(r.at().z, 3) << "not moved, not touched";
  r.fx.gc->ElevateUp();
  r.fx.run(1);
  EXPECT_FLOAT_EQ(r.at().z, 0);
  EXPECT_NEAR(r.at().y, kSpeed * kFrame, 1e-6f) << "only x and y of the stop count";
  r.fx.run(700);
  EXPECT_EQ(r.at().y, 2.f);
  EXPECT_FLOAT_EQ(r.at().z, 0);
}

TEST(Elevator, CarriesABoxThatRestsOnIt) {
  Rig r({-3, -3.8f, 0});
  // The platform is ground (no body) that sweeps, as in the elevator template; the fixture's
  // box stands on it.
  auto* deck = r.platform->addComponent<ink::BoxCollider2D>();
  deck->setSize({2, 0.2f});
  deck->setSweep(true);
  r.up->transform().setLocalPosition({-3, -1.8f});
  r.down->transform().setLocalPosition({-3, -3.8f});
  r.fx.box->transform().setPosition(ink::Vec2{-3, -3.3f});
  r.fx.run(90);  // settles, and goes to sleep
  float before = r.fx.box->transform().position().y;
  r.fx.gc->ElevateUp();
  r.fx.run(180);
  EXPECT_NEAR(r.fx.box->transform().position().y - before, 0.6f, 0.03f);
  r.fx.gc->NotElevate();
  r.fx.gc->ElevateDown();
  r.fx.run(180);
  EXPECT_NEAR(r.fx.box->transform().position().y, before, 0.03f) << "and lets it down again";
}

}  // namespace
}  // namespace inkfall
