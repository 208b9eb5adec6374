// The space car: the joystick's direction steers the body, turns both wheels together and
// picks the animation by facing; let go, the body is the physics' again and the car idles
// through its three animations.
#include "mechanisms/gravity_car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/skeleton.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_controls.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;

constexpr float kSpeed = 150;  // × 1/60 s: 2.5 units a second
constexpr float kFrame = 1.f / 60.f;

// A weightless car with two wheels and a fixed joystick in the HUD, steered by the keys.
struct SpaceCar {
  explicit SpaceCar(const char* name) {
    ink::Scene& s = fx.scene();
    stick = s.createObject("Fixed Joystick", fx.mainUI)->addComponent<ink::Joystick>();
    car = s.createObject(name, fx.root);
    car->transform().setLocalPosition({0, 1});
    body = car->addComponent<ink::Rigidbody2D>();
    body->setGravityScale(0);
    car->addComponent<ink::BoxCollider2D>()->setSize({1.6f, 0.6f});
    anim = car->addComponent<ink::SkeletonAnimation>();
    front = s.createObject("Wheel Front", car);
    back = s.createObject("Wheel Back", car);
    control = car->addComponent<GravityCar>();
    control->rb = body;
    control->speed = kSpeed;
    control->forwardWheel = front;
    control->backWheel = back;
    control->skeletonAnim = anim;
    fx.run(1);
    fx.ui->car = car;
  }
  void hold(std::vector<ink::Key> keys, int frames) {
    for (ink::Key k : keys) fx.engine().input().keyDown(k);
    fx.run(frames);
  }
  void release(std::vector<ink::Key> keys) {
    for (ink::Key k : keys) fx.engine().input().keyUp(k);
  }

  LevelFixture fx;
  ink::Joystick* stick = nullptr;
  ink::GameObject* car = nullptr;
  ink::Rigidbody2D* body = nullptr;
  ink::SkeletonAnimation* anim = nullptr;
  ink::GameObject* front = nullptr;
  ink::GameObject* back = nullptr;
  GravityCar* control = nullptr;
};

// The wheel angle modulo a full turn, in -180..180.
float turned(float degrees) { return std::remainder(degrees, 360.f); }

TEST(SpaceCar, TheStickSteersTheBodyTheWheelsAndTheAnimation) {
  struct Case {
    const char* car;
    std::vector<ink::Key> keys;
    ink::Vec2 stick;
    const char* animation;  // nullptr: the idle one stays
    bool wheelsTurn;
    float wheelTo;  // where the wheels settle (degrees), when they turn
  };
  const float s45 = 0.70710678f, diag = s45 * 57.29578f;  // sin 45° in degrees' scale
  const Case cases[] = {
      {"CarLeft", {ink::Key::Left}, {-1, 0}, "Forward", true, 180},
      {"CarLeft", {ink::Key::Right}, {1, 0}, "Backward", true, 0},
      {"CarRight", {ink::Key::Right}, {1, 0}, "Forward", true, -180},
      {"CarRight", {ink::Key::A}, {-1, 0}, "Backward", true, 0},
      {"CarRight", {ink::Key::Up, ink::Key::Right}, {s45, s45}, "Forward", true, diag - 180},
      {"CarLeft", {ink::Key::Up, ink::Key::Left}, {-s45, s45}, "Forward", true, 180 - diag},
      {"CarLeft", {ink::Key::Up}, {0, 1}, nullptr, false, 0},
      {"CarRight", {ink::Key::S}, {0, -1}, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.car << " stick " << c.stick.x << ", " << c.stick.y);
    SpaceCar t(c.car);
    t.front->transform().setRotation(30);
    t.back->transform().setRotation(-70);
    std::string idle = t.anim->animationName;
    t.hold(c.keys, 1);
    EXPECT_EQ(t.control->joystick(), t.stick);
    // The push: direction × speed × frame time, set every frame the stick is pushed.
    EXPECT_NEAR(t.body->velocity().x, c.stick.x * kSpeed * kFrame, 1e-3f);
    EXPECT_NEAR(t.body->velocity().y, c.stick.y * kSpeed * kFrame, 1e-3f);
    EXPECT_EQ(t.anim->animationName, c.animation ? std::string(c.animation) : idle);
    if (!c.wheelsTurn) {
      EXPECT_FLOAT_EQ(t.front->transform().rotation(), 30);
      EXPECT_FLOAT_EQ(t.back->transform().rotation(), -70);
      continue;
    }
    // One frame turns the forward wheel a sixth of the way (10 × 1/60) and the back wheel
    // takes the same rotation; after a second both sit on the target.
    EXPECT_NE(turned(t.front->transform().rotation()), 30.f);
    EXPECT_FLOAT_EQ(t.back->transform().rotation(), t.front->transform().rotation());
    t.fx.run(60);
    EXPECT_NEAR(std::fabs(turned(t.front->transform().rotation() - c.wheelTo)), 0, 0.5f);
    EXPECT_FLOAT_EQ(t.back->transform().rotation(), t.front->transform().rotation());
    EXPECT_NEAR(turned(t.control->wheelTarget() * (c.stick.x < 0 ? 1 : -1) - c.wheelTo), 0,
                1e-3f);
  }
}

TEST(SpaceCar, LetGoTheBodyKeepsWhatThePhysicsGivesIt) {
  SpaceCar t("CarLeft");
  t.hold({ink::Key::Left}, 5);
  t.release({ink::Key::Left});
  t.fx.run(1);
  t.body->setVelocity({0.3f, -0.2f});  // a knock
  t.fx.run(3);
  EXPECT_EQ(t.stick->direction(), (ink::Vec2{0, 0}));
  EXPECT_NEAR(t.body->velocity().x, 0.3f, 1e-4f);
  EXPECT_NEAR(t.body->velocity().y, -0.2f, 1e-4f);
  EXPECT_EQ(t.anim->animationName.rfind("Idle ", 0), 0u);
}

TEST(SpaceCar, WheelsTurnTheShorterWayRound) {
  // 170° to -170° is 20° through 180, not 340° back through 0.
  float half = GravityCar::blendRotation(170, -170, 0.5f);
  EXPECT_NEAR(std::fabs(turned(half)), 180, 1e-3f);
  EXPECT_NEAR(GravityCar::blendRotation(10, 50, 0), 10, 1e-4f);
  EXPECT_NEAR(GravityCar::blendRotation(10, 50, 1), 50, 1e-4f);
  EXPECT_NEAR(GravityCar::blendRotation(10, 50, 7), 50, 1e-4f);  // the factor stops at 1
}

// After the HUD's NotMove the idle animations run 1, 2, 3 for five seconds each, then 2, 3, 2
// ... (after 3 the counter goes back to 1 without restarting the timer).
TEST(SpaceCar, IdlesThroughItsThreeAnimationsAfterTheHudsRelease) {
  SpaceCar t("CarRight");
  t.hold({ink::Key::Right}, 3);
  EXPECT_EQ(t.control->countAnim, 1);
  t.release({ink::Key::Right});
  t.fx.run(1);
  t.fx.ui->NotMove();
  EXPECT_DOUBLE_EQ(t.control->countTime, t.fx.clock());
  double released = t.fx.clock();
  std::string seen;  // the idle numbers in the order they were shown
  while (t.fx.clock() < released + 31) {
    t.fx.run(1);
    const std::string& name = t.anim->animationName;
    ASSERT_EQ(name.rfind("Idle ", 0), 0u) << name;
    if (seen.empty() || seen.back() != name.back()) seen += name.back();
  }
  EXPECT_EQ(seen, "1232323");
}

TEST(SpaceCar, WithoutAJoystickTheCarOnlyIdles) {
  SpaceCar t("CarLeft");
  t.stick->gameObject().setActive(false);
  t.hold({ink::Key::Left}, 2);
  EXPECT_EQ(t.control->joystick(), nullptr);
  EXPECT_EQ(t.body->velocity(), (ink::Vec2{0, 0}));
}

}  // namespace
}  // namespace inkfall
