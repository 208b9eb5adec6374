// Machine parts moved by game code: a sweeping collider carries and pushes what it touches, a
// jumping one (the default) only moves itself.
#include <gtest/gtest.h>

#include "physics_support.h"
#include "support/harness.h"

namespace ink::physics_test {
namespace {

// A deck moved 1.5 units a second to the right from game code, a box resting on it.
struct Deck {
  explicit Deck(bool sweep) {
    Scene& s = h.scene();
    groundBox(s, "Floor", {0, -3}, {30, 1});
    deck = groundBox(s, "Deck", {0, 0}, {3, 0.2f});
    deck->getComponent<BoxCollider2D>()->setSweep(sweep);
    deck->getComponent<BoxCollider2D>()->setFriction(0.8f);
    box = s.createObject("Box");
    box->transform().setPosition(Vec2{0, 0.5f});
    box->addComponent<Rigidbody2D>();
    box->addComponent<BoxCollider2D>()->setSize({0.8f, 0.8f});
    box->getComponent<BoxCollider2D>()->setFriction(0.8f);
    h.run(30);  // the box settles on the deck
  }
  void drive(int frames, Vec2 perSecond, float degreesPerSecond = 0) {
    for (int i = 0; i < frames; ++i) {
      Transform& t = deck->transform();
      t.setPosition(t.position().xy() + perSecond * (1.f / 60));
      t.setRotation(t.rotation() + degreesPerSecond / 60);
      h.run(1);
    }
  }
  testing::Harness h{false};
  GameObject* deck = nullptr;
  GameObject* box = nullptr;
};

TEST(Sweep, ASweepingDeckCarriesWhatRestsOnItAndAJumpingOneSlidesAway) {
  Deck sweeping(true), jumping(false);
  float x0 = sweeping.box->transform().position().x;
  sweeping.drive(60, {1.5f, 0});
  jumping.drive(60, {1.5f, 0});
  EXPECT_GT(sweeping.box->transform().position().x - x0, 1.2f) << "carried along";
  EXPECT_NEAR(jumping.box->transform().position().x - x0, 0, 0.05f)
      << "a jumping deck slides out under the box";
  // Once the deck stops the box, which slipped a little as the deck set off, comes to rest
  // about where the deck took it; the deck itself stands exactly where game code left it.
  sweeping.h.run(60);
  EXPECT_NEAR(sweeping.box->transform().position().x - x0, 1.5f, 0.1f);
  EXPECT_NEAR(sweeping.box->transform().position().y, 0.5f, 0.03f);
  auto* deck = sweeping.deck->getComponent<BoxCollider2D>();
  EXPECT_TRUE(deck->overlapPoint({1.5f + 1.48f, 0}));
  EXPECT_FALSE(deck->overlapPoint({1.5f + 1.52f, 0}));
}

TEST(Sweep, ATurningBarBatsABallAwayAndALongJumpStillTeleports) {
  testing::Harness h(false);
  Scene& s = h.scene();
  PhysicsWorld& world = s.system<PhysicsWorld>();
  world.setGravity({0, 0});
  GameObject* bar = groundBox(s, "Bar", {0, 0}, {4, 0.2f});
  bar->getComponent<BoxCollider2D>()->setSweep(true);
  GameObject* b = ball(s, "Ball", {1.5f, 0.5f}, 0.2f);
  h.run(1);
  // Counter-clockwise at 180 degrees a second: the bar's right arm comes up under the ball.
  for (int i = 0; i < 20; ++i) {
    bar->transform().setRotation(bar->transform().rotation() + 3);
    h.run(1);
  }
  Vec2 v = b->getComponent<Rigidbody2D>()->velocity();
  EXPECT_GT(v.y, 2.f) << "hit by an arm moving at about 4.7 units a second";

  // A move too long to sweep is a jump: the bar is there at once, nothing is pushed on the way.
  GameObject* far = ball(s, "Far", {0, 5}, 0.2f);
  bar->transform().setPosition(Vec2{10, 0});
  h.run(1);
  EXPECT_TRUE(bar->getComponent<BoxCollider2D>()->overlapPoint({10, 0}));
  EXPECT_NEAR(far->transform().position().y, 5, 1e-4f);
}

}  // namespace
}  // namespace ink::physics_test
