// Joints: a wheel motor turns its wheel, the target joint pulls its body, the hinge holds.
#include "physics_support.h"

namespace ink::physics_test {
namespace {

// Adds a shared rig to the physics fixture. The joint component sits on the wheel and names the
// chassis as its connected body, so motor and joint speeds are those of the wheel against a
// chassis that cannot move.
class Joints : public PhysicsTest {
 public:
  // A chassis held still (static) and a wheel on a wheel joint below it.
  WheelJoint2D* wheelRig(GameObject** wheelOut) {
    GameObject* chassis = scene().createObject("Chassis");
    chassis->transform().setPosition(Vec2{0, 2});
    // Static, so neither gravity nor the motor's reaction moves the chassis, and what the tests
    // measure comes from the wheel alone.
    chassis->addComponent<Rigidbody2D>()->setBodyType(BodyType::Static);
    chassis->addComponent<BoxCollider2D>()->setSize({2, 0.4f});
    GameObject* wheel = ball(scene(), "Wheel", {0.8f, 1.5f}, 0.3f);
    auto* j = wheel->addComponent<WheelJoint2D>();
    j->setConnectedBody(chassis->getComponent<Rigidbody2D>());
    *wheelOut = wheel;
    // The motor is left off; a test that needs it switches it on.
    return j;
  }
};

// Takes one wheel through three states: driven, braked by a motor that still runs with target
// speed 0, and free with the motor off.
TEST_F(Joints, AWheelMotorTurnsItsWheel) {
  GameObject* wheel = nullptr;
  WheelJoint2D* j = wheelRig(&wheel);
  j->setUseMotor(true);
  j->setMotor({-360, 1000});  // one turn a second, clockwise
  e.run(60);
  EXPECT_TRUE(j->active());
  auto* rb = wheel->getComponent<Rigidbody2D>();
  EXPECT_NEAR(rb->angularVelocity(), -360, 1);
  EXPECT_NEAR(j->jointSpeed(), -360, 1);
  // The angle counts on past half a turn instead of wrapping. A full second at -360 degrees a
  // second would give -360, and the bound leaves room for spinning up.
  EXPECT_LT(wheel->transform().rotation(), -300);
  EXPECT_NEAR(wheel->transform().position().x, 0.8f, 0.01f) << "held at its anchor";
  EXPECT_LT(wheel->transform().position().y, 1.5f) << "hanging on its spring";
  EXPECT_GT(wheel->transform().position().y, 1.2f);

  // The motor stays on, so a target of zero actively holds the wheel still. Switching it off, as
  // below, leaves the wheel to itself.
  j->setMotorSpeed(0);
  e.run(30);
  EXPECT_NEAR(rb->angularVelocity(), 0, 1) << "the motor brakes to its new speed";
  j->setUseMotor(false);
  rb->setAngularVelocity(100);
  e.run(30);
  EXPECT_GT(rb->angularVelocity(), 50) << "without the motor the wheel spins freely";
}

// Gravity pulls at the wheel's centre and so gives it no turn; any spin here would have to come
// from the joint.
TEST_F(Joints, AMotorOffWheelDoesNotTurnByItself) {
  GameObject* wheel = nullptr;
  wheelRig(&wheel);
  e.run(60);
  EXPECT_NEAR(wheel->getComponent<Rigidbody2D>()->angularVelocity(), 0, 0.01f);
}

TEST_F(Joints, WheelsDriveAVehicleAlongTheGround) {
  groundBox(scene(), "Ground", {0, -0.5f}, {100, 1});
  GameObject* car = scene().createObject("Car");
  car->transform().setPosition(Vec2{0, 1});
  car->addComponent<Rigidbody2D>()->setMass(5);
  car->addComponent<BoxCollider2D>()->setSize({2, 0.4f});
  for (float x : {-0.8f, 0.8f}) {
    GameObject* w = ball(scene(), "Wheel", {x, 0.5f}, 0.3f);
    // The wheels push the car only through friction with the ground; without grip they would spin
    // on the spot.
    w->getComponent<CircleCollider2D>()->setFriction(1);
    auto* j = w->addComponent<WheelJoint2D>();
    // The joint's fields are written directly here instead of through setters, before any step has
    // run.
    j->connectedBody = car->getComponent<Rigidbody2D>();
    j->useMotor = true;
    j->motorSettings = {-360, 100};
  }
  e.run(120);
  // A rolling wheel of radius 0.3 at one turn a second covers about 1.9 m a second, so at most
  // about 3.8 m in the two seconds. The bound of 2 leaves room for getting up to speed.
  EXPECT_GT(car->transform().position().x, 2) << "clockwise wheels roll to the right";
}

// The joint must reach a target, follow it when it moves, let go when disabled and take hold
// again.
TEST_F(Joints, TheTargetJointPullsItsBodyToTheTarget) {
  GameObject* b = ball(scene(), "Box", {0, 0}, 0.25f);
  auto* rb = b->getComponent<Rigidbody2D>();
  rb->setMass(2);
  auto* j = b->addComponent<TargetJoint2D>();
  j->setTarget({3, 2});
  e.run(180);
  EXPECT_NEAR(b->transform().position().x, 3, 0.05f);
  EXPECT_NEAR(b->transform().position().y, 2, 0.05f) << "held against gravity (1000 x mass)";
  j->setTarget({-1, 1});
  e.run(180);
  EXPECT_NEAR(b->transform().position().x, -1, 0.05f);
  // Switched off, the body falls; switched on, it holds where its anchor then is.
  j->setEnabled(false);
  // Half a second drops the body about 1.2 m from its target height of 1, which brings it just
  // below 0.
  e.run(30);
  EXPECT_LT(b->transform().position().y, 0);
  EXPECT_FALSE(j->active());
  // Without this the joint would go back to its old target at (-1, 1) and pull the body up there.
  j->autoConfigureTarget = true;
  j->setEnabled(true);
  e.run(1);
  float y = b->transform().position().y;
  e.run(60);
  // The body is still falling fast when the joint takes hold, so it may swing a little before it
  // settles.
  EXPECT_NEAR(b->transform().position().y, y, 0.3f);
}

// No connected body is set, so the hinge pins the bar to the world. The first half lets it swing
// freely, the second stops it at a limit.
TEST_F(Joints, AHingeHoldsItsBodyToTheWorldWithinItsLimits) {
  GameObject* bar = scene().createObject("Bar");
  bar->transform().setPosition(Vec2{0, 5});
  bar->addComponent<Rigidbody2D>();
  bar->addComponent<BoxCollider2D>()->setSize({2, 0.2f});
  auto* h = bar->addComponent<HingeJoint2D>();
  h->setAnchor({-1, 0});  // pinned at its left end
  e.run(120);
  // The pin is found by carrying the local anchor through the bar's current transform. It must
  // stay at (0 - 1, 5) whatever the bar's angle.
  Vec2 pin = bar->transform().transformPoint({-1, 0});
  EXPECT_NEAR(pin.x, -1, 0.01f);
  EXPECT_NEAR(pin.y, 5, 0.01f);
  EXPECT_LT(bar->transform().rotation(), -45) << "swung down";

  e.openEmptyScene();
  // Opening the scene removed the first bar, so both pointers are set anew before they are used.
  bar = scene().createObject("Bar");
  bar->transform().setPosition(Vec2{0, 5});
  bar->addComponent<Rigidbody2D>();
  bar->addComponent<BoxCollider2D>()->setSize({2, 0.2f});
  h = bar->addComponent<HingeJoint2D>();
  h->setAnchor({-1, 0});
  // Gravity turns the bar clockwise about its left end, towards negative angles, so the lower
  // limit is the one that stops it.
  h->setLimits(-30, 30);
  h->setUseLimits(true);
  e.run(120);
  EXPECT_NEAR(bar->transform().rotation(), -30, 1.5f);
  EXPECT_NEAR(h->jointAngle(), -30, 1.5f);
}

TEST_F(Joints, AHingeMotorTurnsItsBody) {
  GameObject* arm = scene().createObject("Spinner");
  // Without gravity the motor's speed is the only thing that turns the arm.
  arm->addComponent<Rigidbody2D>()->setGravityScale(0);
  arm->addComponent<BoxCollider2D>()->setSize({2, 0.2f});
  auto* h = arm->addComponent<HingeJoint2D>();
  h->useMotor = true;
  h->motorSettings = {90, 1000};
  e.run(60);
  EXPECT_NEAR(arm->getComponent<Rigidbody2D>()->angularVelocity(), 90, 0.5f);
  EXPECT_GT(arm->transform().rotation(), 80);
}

TEST_F(Joints, AJointWhoseConnectedBodyIsDestroyedGoesWithIt) {
  GameObject* wheel = nullptr;
  WheelJoint2D* j = wheelRig(&wheel);
  e.run(5);
  ASSERT_TRUE(j->active());
  // Box2D destroys a body's joints along with the body, so the component on the wheel must notice
  // that its joint is gone and must not touch it in the steps that follow.
  scene().destroy(scene().find("Chassis"));
  e.run(30);
  EXPECT_FALSE(j->active());
  EXPECT_LT(wheel->transform().position().y, 1.2f) << "the wheel falls free";
}

// A joint without a body logs the reason and stays inactive, and stepping goes on. It can still be
// used later, once its object has a body.
TEST_F(Joints, AJointNeedsABodyOnItsObject) {
  LogCapture log;
  GameObject* o = scene().createObject("Loose");
  auto* j = o->addComponent<TargetJoint2D>();
  j->setTarget({1, 1});
  e.run(3);
  EXPECT_FALSE(j->active());
  EXPECT_TRUE(log.contains("TargetJoint2D on \"Loose\" needs a Rigidbody2D"));
  o->addComponent<Rigidbody2D>();
  o->addComponent<CircleCollider2D>();
  // Switching the joint off and on makes it try again, now that there is a body.
  j->setEnabled(false);
  j->setEnabled(true);
  e.run(1);
  EXPECT_TRUE(j->active());
}

// A trapdoor: a plank pinned off centre rests level on its hinge's lower limit. Strokes come and
// go (everything held while one is drawn, released after), then a weight lands on its short
// side: the plank turns, however many strokes came before.
TEST_F(Joints, AHingedPlankRestingOnItsLimitTurnsAfterStrokes) {
  // Zero strokes is the baseline: the plank has to tip without any type switches before the other
  // counts mean anything.
  for (int strokes : {0, 1, 2, 3}) {
    SCOPED_TRACE(std::to_string(strokes) + " strokes");
    e.openEmptyScene();
    GameObject* plank = scene().createObject("Plank");
    plank->transform().setPosition(Vec2{0, 3});
    plank->addComponent<Rigidbody2D>();
    plank->addComponent<BoxCollider2D>()->setSize({2, 0.2f});
    auto* h = plank->addComponent<HingeJoint2D>();
    // The pin is 0.4 left of the centre, leaving 0.6 of plank on the left and 1.4 on the right.
    // The longer side pulls clockwise, and the lower limit of 0 holds the plank level.
    h->setAnchor({-0.4f, 0});
    h->setLimits(0, 60);
    h->setUseLimits(true);
    GameObject* far = ball(scene(), "Far", {8, 0.3f}, 0.3f);
    groundBox(scene(), "Ground", {0, -0.5f}, {30, 1});
    e.run(90);
    ASSERT_NEAR(h->jointAngle(), 0, 1) << "resting on its lower limit";
    for (int i = 0; i < strokes; ++i) {
      // One stroke: every body in the scene turns static for a third of a second and then dynamic
      // again, including the plank on its limit.
      for (auto* body : scene().findComponents<Rigidbody2D>()) body->setBodyType(BodyType::Static);
      e.run(20);
      for (auto* body : scene().findComponents<Rigidbody2D>())
        body->setBodyType(BodyType::Dynamic);
      e.run(120);  // long enough for everything to fall asleep again
    }
    EXPECT_NEAR(h->jointAngle(), 0, 1);
    // Lands 0.45 to the left of the pin, on the short side, and so turns the plank
    // counter-clockwise, away from the lower limit and towards 60.
    GameObject* weight = ball(scene(), "Weight", {-0.85f, 3.5f}, 0.25f);
    weight->getComponent<Rigidbody2D>()->setMass(2);
    float most = 0;  // the weight rolls off a tipped plank, which then falls back level
    for (int i = 0; i < 120; ++i) {
      e.run(1);
      most = std::max(most, h->jointAngle());
    }
    EXPECT_GT(most, 30) << "the weight tips the plank";
    (void)far;
  }
}

}  // namespace
}  // namespace ink::physics_test
