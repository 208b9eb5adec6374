// The truck: the push only with both wheels touching and within the tilt, the animation and the
// reverse sound by facing, both drive flags at once, the target joint, the idle cycle after a
// release, the arrow keys, and the wheel motors.
#include "mechanisms/car_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/skeleton.h"
#include "platform/physics/physics.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;

constexpr float kMoveSpeed = 120;  // × 1/60 s: 2 units a second
constexpr float kWheelSpeed = -3;
constexpr float kFrame = 1.f / 60.f;

// A truck floating without gravity (so only the push moves it), with one wheel carrying a motor.
struct Truck {
  explicit Truck(const char* name = "CarRight", float tiltZ = 0) {
    ink::Scene& s = fx.scene();
    buttons = s.createObject(CarControl::kDriveButtons, fx.mainUI);
    buttons->setActive(false);
    car = s.createObject(name, fx.root);
    car->transform().setLocalPosition({0, 1});
    // A tilt given as the rotation quaternion's z: θ = 2 asin(z).
    car->transform().setLocalRotation(2 * std::asin(tiltZ) * 180 / 3.14159265f);
    body = car->addComponent<ink::Rigidbody2D>();
    body->setGravityScale(0);
    car->addComponent<ink::BoxCollider2D>()->setSize({2, 0.6f});
    joint = car->addComponent<ink::TargetJoint2D>();
    anim = car->addComponent<ink::SkeletonAnimation>();
    control = car->addComponent<CarControl>();
    control->rb2D = body;
    control->moveSpeed = kMoveSpeed;
    control->skeletonAnim = anim;
    ink::GameObject* beep = s.createObject("Truck_back_loop", fx.root);
    backLoop = beep->addComponent<ink::AudioSource>();
    backLoop->loop = true;
    backLoop->setClip("reverse");
    backLoop->setEnabled(false);

    ink::GameObject* w = s.createObject("Wheel", fx.root);
    w->transform().setLocalPosition({0.7f, 0.6f});
    w->addComponent<ink::Rigidbody2D>()->setGravityScale(0);
    w->addComponent<ink::CircleCollider2D>()->setRadius(0.25f);
    wheelJoint = w->addComponent<ink::WheelJoint2D>();
    wheelJoint->connectedBody = body;
    wheelJoint->useMotor = true;
    wheel = w->addComponent<Wheel>();
    wheel->carControl = control;
    wheel->speed = kWheelSpeed;
    fx.run(1);
    fx.ui->car = car;
  }
  // The HUD's flags held, and wheel contacts, for one frame.
  void drive(bool left, bool right, int contacts) {
    fx.ui->moveLeft = left;
    fx.ui->moveRight = right;
    control->countToON = contacts;
    fx.run(1);
  }

  LevelFixture fx;
  ink::GameObject* buttons = nullptr;
  ink::GameObject* car = nullptr;
  ink::Rigidbody2D* body = nullptr;
  ink::TargetJoint2D* joint = nullptr;
  ink::SkeletonAnimation* anim = nullptr;
  CarControl* control = nullptr;
  ink::AudioSource* backLoop = nullptr;
  ink::WheelJoint2D* wheelJoint = nullptr;
  Wheel* wheel = nullptr;
};

TEST(Truck, DrivesOnlyWithBothWheelsDownAndNotTiltedTowardsItsWay) {
  const float push = kMoveSpeed * kFrame;
  struct Case {
    const char* what;
    const char* name;
    float tiltZ;
    bool left, right;
    int contacts;
    float vx;  // the velocity set, 0: none
    const char* animation;
    bool reverse;
    float motor;  // the wheel motor worked out for the next frame
  };
  const Case cases[] = {
      {"CarRight driven left: reverses", "CarRight", 0, true, false, 2, -push, "Backward", true,
       -kMoveSpeed * kWheelSpeed},
      {"CarRight driven right", "CarRight", 0, false, true, 2, push, "Forward", false,
       kMoveSpeed * kWheelSpeed},
      {"CarLeft driven left: forward", "CarLeft", 0, true, false, 2, -push, "Forward", false,
       -kMoveSpeed * kWheelSpeed},
      {"one wheel down: no push, the motor turns", "CarRight", 0, true, false, 1, 0, "Backward",
       true, -kMoveSpeed * kWheelSpeed},
      {"both flags: the right push and motor win", "CarRight", 0, true, true, 2, push, "Forward",
       false, kMoveSpeed * kWheelSpeed},
      {"leaning left (z 0.03), driven left: no push", "CarRight", 0.03f, true, false, 2, 0,
       "Backward", true, -kMoveSpeed * kWheelSpeed},
      {"leaning left (z 0.03), driven right", "CarRight", 0.03f, false, true, 2, push, "Forward",
       false, kMoveSpeed * kWheelSpeed},
      {"leaning right (z -0.03), driven right: no push", "CarRight", -0.03f, false, true, 2, 0,
       "Forward", false, kMoveSpeed * kWheelSpeed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Truck t(c.name, c.tiltZ);
    t.drive(c.left, c.right, c.contacts);
    EXPECT_NEAR(t.control->zRotation, c.tiltZ, 1e-4f);
    EXPECT_NEAR(t.body->velocity().x, c.vx, 1e-3f);
    EXPECT_NEAR(t.body->velocity().y, 0, 1e-3f);
    EXPECT_EQ(t.anim->animationName, c.animation);
    EXPECT_EQ(t.backLoop->enabled(), c.reverse);
    EXPECT_FALSE(t.joint->enabled()) << "driving lets go of the target joint";
    EXPECT_FLOAT_EQ(t.wheel->motorSpeed(), c.motor);
    EXPECT_EQ(t.control->countAnim, 1);
  }
}

TEST(Truck, ShowsTheHudsDriveButtons) {
  Truck t;
  EXPECT_TRUE(t.buttons->activeSelf());
}

TEST(Truck, AtRestTheTargetJointHoldsOnlyWithExactlyTwoWheelContacts) {
  for (int contacts : {0, 1, 2, 3}) {
    SCOPED_TRACE(contacts);
    Truck t;
    t.drive(false, false, contacts);
    EXPECT_EQ(t.joint->enabled(), contacts == 2);
    EXPECT_FLOAT_EQ(t.wheel->motorSpeed(), 0);
  }
}

// After a button release the idle animations run 1, 2, 3, 4 for five seconds each, then 2, 3,
// 4, 2 ... (after 4 the counter goes back to 1 without restarting the timer).
TEST(Truck, IdlesThroughItsFourAnimationsAfterTheButtonsAreLetGo) {
  Truck t;
  t.drive(true, false, 2);
  t.fx.ui->NotMove();
  EXPECT_FALSE(t.fx.ui->moveLeft);
  EXPECT_FALSE(t.fx.ui->moveRight);
  EXPECT_DOUBLE_EQ(t.control->countTime, t.fx.clock());
  double released = t.fx.clock();
  std::string seen;  // the idle numbers in the order they were shown
  while (t.fx.clock() < released + 31) {
    t.fx.run(1);
    const std::string& name = t.anim->animationName;
    ASSERT_EQ(name.rfind("Idle ", 0), 0u) << name;
    if (seen.empty() || seen.back() != name.back()) seen += name.back();
    EXPECT_FALSE(t.backLoop->enabled());
  }
  EXPECT_EQ(seen, "1234234");
}

TEST(Truck, ArrowKeysSetAndClearTheDriveFlags) {
  Truck t;
  t.fx.h().at(t.fx.frame() + 1, [](ink::Input& in) { in.keyDown(ink::Key::Left); });
  t.fx.run(1);
  EXPECT_TRUE(t.fx.ui->moveLeft);
  t.fx.h().at(t.fx.frame() + 1, [](ink::Input& in) { in.keyDown(ink::Key::Right); });
  t.fx.run(1);
  EXPECT_TRUE(t.fx.ui->moveLeft && t.fx.ui->moveRight);
  t.fx.h().at(t.fx.frame() + 1, [](ink::Input& in) { in.keyUp(ink::Key::Left); });
  t.fx.run(1);
  EXPECT_FALSE(t.fx.ui->moveLeft);
  EXPECT_TRUE(t.fx.ui->moveRight);
}

TEST(Truck, WheelContactsAreCountedWhateverTheyTouch) {
  Truck t;
  ink::Collision c;
  c.tag = "Line";
  t.wheel->onCollisionEnter(c);
  c.tag = "Untagged";
  t.wheel->onCollisionEnter(c);
  EXPECT_EQ(t.control->countToON, 2);
  t.wheel->onCollisionExit(c);
  EXPECT_EQ(t.control->countToON, 1);
}

TEST(DriveButtons, PressesSetOneSideAndAReleaseClearsBothWithoutAVehicleToo) {
  LevelFixture fx;
  fx.run(1);
  fx.ui->MoveLeft();
  fx.ui->MoveRight();
  EXPECT_TRUE(fx.ui->moveLeft && fx.ui->moveRight);
  fx.ui->NotMove();
  EXPECT_FALSE(fx.ui->moveLeft || fx.ui->moveRight);
}

}  // namespace
}  // namespace inkfall
