// Bodies at rest and in motion: resting heights on rounded edges, colliders without bodies,
// colliders on child objects, transforms moved by game code, type switches.
#include "physics_support.h"

namespace ink::physics_test {
namespace {

using Bodies = PhysicsTest;

TEST_F(Bodies, BallRestsOnARoundedEdgeAtBothRadiiAbove) {
  struct Case {
    float edgeRadius, ballRadius;
  };
  for (Case c : {Case{0.05f, 0.25f}, Case{0.1f, 0.1f}, Case{0.3f, 0.5f}}) {
    SCOPED_TRACE("edge radius " + std::to_string(c.edgeRadius) + ", ball " +
                 std::to_string(c.ballRadius));
    // Each case gets an empty scene, otherwise the ball would land among the ground and ball of
    // the case before it.
    e.openEmptyScene();
    GameObject* g = scene().createObject("Ground");
    auto* edge = g->addComponent<EdgeCollider2D>();
    edge->setEdgeRadius(c.edgeRadius);
    edge->setPoints({{-5, 0}, {5, 0}});
    GameObject* b = ball(scene(), "Ball", {0.3f, 2}, c.ballRadius);
    // 240 frames are four seconds. The longest fall here is under two metres and takes well under
    // one second, so the rest is time to settle.
    e.run(240);
    EXPECT_NEAR(b->transform().position().y, c.edgeRadius + c.ballRadius, 0.012f);
    EXPECT_NEAR(b->transform().position().x, 0.3f, 0.01f);
  }
}

TEST_F(Bodies, GravityPullsDynamicBodiesOnlyAndCanBeChanged) {
  GameObject* d = ball(scene(), "Dynamic", {0, 10}, 0.2f);
  GameObject* k = ball(scene(), "Kinematic", {2, 10}, 0.2f, BodyType::Kinematic);
  GameObject* s = ball(scene(), "Static", {4, 10}, 0.2f, BodyType::Static);
  e.run(60);  // one second: 0.5 g t² ≈ 4.9 m
  // Stepping adds a little to the closed formula, since each step moves the body with its already
  // increased speed: 60 steps give about 4.99 instead of 4.9. The tolerance of 0.15 covers that.
  EXPECT_NEAR(d->transform().position().y, 10 - 4.9f, 0.15f);
  EXPECT_FLOAT_EQ(k->transform().position().y, 10);
  EXPECT_FLOAT_EQ(s->transform().position().y, 10);

  world().setGravity({0, 0});
  // Read after gravity is switched off and before the next run: the body must keep the speed it
  // has already gained, neither gaining more nor stopping.
  Vec2 v = d->getComponent<Rigidbody2D>()->velocity();
  e.run(30);
  EXPECT_NEAR(d->getComponent<Rigidbody2D>()->velocity().y, v.y, 1e-4f);

  k->getComponent<Rigidbody2D>()->setVelocity({1, 0});
  s->getComponent<Rigidbody2D>()->setVelocity({1, 0});
  e.run(60);
  // One metre per second for one second takes the kinematic body from x = 2 to 3, so velocity
  // moves it although gravity does not.
  EXPECT_NEAR(k->transform().position().x, 3, 0.02f);
  EXPECT_FLOAT_EQ(s->transform().position().x, 4) << "static bodies ignore velocities";
}

TEST_F(Bodies, GravityScaleZeroFloats) {
  GameObject* b = ball(scene(), "Ball", {0, 5}, 0.2f);
  // With no gravity and nothing to touch, no force acts at all, so the height can be compared
  // without a tolerance.
  b->getComponent<Rigidbody2D>()->setGravityScale(0);
  e.run(60);
  EXPECT_FLOAT_EQ(b->transform().position().y, 5);
}

TEST_F(Bodies, ColliderWithoutBodyIsStaticAndHoldsThings) {
  // The box is one unit high and centred at -0.5, which puts its top surface at y = 0. A ball of
  // radius 0.25 therefore rests with its centre at 0.25. Other tests here use the same layout.
  GameObject* g = groundBox(scene(), "Ground", {0, -0.5f}, {10, 1});
  GameObject* b = ball(scene(), "Ball", {0, 2}, 0.25f);
  e.run(180);
  EXPECT_NEAR(b->transform().position().y, 0.25f, 0.02f);
  EXPECT_FLOAT_EQ(g->transform().position().y, -0.5f) << "the ground does not move";
  EXPECT_EQ(g->getComponent<BoxCollider2D>()->attachedRigidbody(), nullptr);
  EXPECT_EQ(b->getComponent<CircleCollider2D>()->attachedRigidbody(),
            b->getComponent<Rigidbody2D>());
}

// A collider without a body on its own object attaches to the body on its parent. The parent has
// no shape of its own, so only the child's circle can stop it on the ground.
TEST_F(Bodies, ColliderOnAChildBelongsToTheParentsBody) {
  groundBox(scene(), "Ground", {0, -0.5f}, {20, 1});
  GameObject* body = scene().createObject("Body");
  body->transform().setPosition(Vec2{0, 3});
  auto* rb = body->addComponent<Rigidbody2D>();
  GameObject* child = scene().createObject("Foot", body);
  child->transform().setLocalPosition({1, 0});
  auto* foot = child->addComponent<CircleCollider2D>();
  foot->setRadius(0.3f);
  // Checked before any step: the link to the parent's body must exist as soon as the collider is
  // added.
  EXPECT_EQ(foot->attachedRigidbody(), rb);
  ASSERT_EQ(rb->attachedColliders().size(), 1u);
  // The only shape is off the body's origin: the centre of mass sits there.
  EXPECT_NEAR(rb->worldCenterOfMass().x, 1, 1e-4f);
  e.run(180);
  // The circle is what touches the ground, so the child's height is its radius, 0.3, while the
  // body's origin has no height of its own to check.
  EXPECT_NEAR(child->transform().position().y, 0.3f, 0.02f) << "the child's circle holds the body";
  // The child keeps its place on the body; only the body's object is written by physics.
  EXPECT_NEAR(distance(child->transform().position().xy(), body->transform().position().xy()), 1,
              1e-3f);
}

// Follows one collider through three owners: no body, then a Rigidbody2D added to the same object,
// then none again. The same box component stays throughout, so its shape has to change hands each
// time.
TEST_F(Bodies, BodyAddedLaterTakesOverTheCollidersBelowIt) {
  GameObject* o = scene().createObject("Crate");
  o->transform().setPosition(Vec2{0, 5});
  auto* box = o->addComponent<BoxCollider2D>();
  e.run(10);
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  EXPECT_FLOAT_EQ(o->transform().position().y, 5);
  auto* rb = o->addComponent<Rigidbody2D>();
  // No frame runs between adding the body and this check, so the takeover must happen at once.
  EXPECT_EQ(box->attachedRigidbody(), rb);
  e.run(30);
  // Half a second of falling is about 1.2 m, which brings the crate from 5 to about 3.8.
  EXPECT_LT(o->transform().position().y, 4.5f) << "the crate falls now";
  // Only the component is destroyed; the object and its box stay. One frame passes before the
  // ownership check, and the reference height is read after it, so it does not include any last
  // movement of the fall.
  scene().destroy(rb);
  e.run(1);
  EXPECT_EQ(box->attachedRigidbody(), nullptr) << "back on a static body of its own";
  float y = o->transform().position().y;
  e.run(30);
  EXPECT_FLOAT_EQ(o->transform().position().y, y);
}

TEST_F(Bodies, MovingATransformTeleportsItsBody) {
  groundBox(scene(), "Ground", {0, -0.5f}, {40, 1});
  GameObject* b = ball(scene(), "Ball", {0, 0.25f}, 0.25f);
  auto* rb = b->getComponent<Rigidbody2D>();
  e.run(30);
  b->transform().setPosition(Vec2{5, 3});
  // A single step both picks up the new place and starts the fall. It adds about 0.003 m of drop
  // and 0.16 m/s of downward speed, hence the loose bound of 2.9 on y and the plain sign check on
  // the velocity.
  e.run(1);
  EXPECT_NEAR(rb->position().x, 5, 1e-4f);
  EXPECT_GT(rb->position().y, 2.9f);
  EXPECT_LT(rb->velocity().y, 0) << "and it falls from there";
  // Moving a parent moves the body with it.
  GameObject* parent = scene().createObject("Holder");
  GameObject* c = ball(scene(), "Held", {0, 0}, 0.1f, BodyType::Kinematic);
  scene().destroy(c);
  e.run(1);
  GameObject* held = scene().createObject("Held", parent);
  held->transform().setLocalPosition({1, 1});
  auto* hrb = held->addComponent<Rigidbody2D>();
  // Kinematic, so that gravity cannot shift the height and the comparison with 11 can stay tight.
  hrb->setBodyType(BodyType::Kinematic);
  held->addComponent<CircleCollider2D>()->setRadius(0.1f);
  // Only the parent's transform is written. The child's local place (1, 1) then puts its body at
  // (10 + 1, 10 + 1), so a change higher up in the hierarchy has to reach the body too.
  parent->transform().setPosition(Vec2{10, 10});
  e.run(1);
  EXPECT_NEAR(hrb->position().x, 11, 1e-4f);
  EXPECT_NEAR(hrb->position().y, 11, 1e-4f);
}

TEST_F(Bodies, MovingAStaticCollidersObjectMovesItsShape) {
  GameObject* g = groundBox(scene(), "Platform", {0, -0.5f}, {2, 1});
  GameObject* b = ball(scene(), "Ball", {0, 0.25f}, 0.25f);
  e.run(30);
  // The platform is two units wide, so after the move it spans x from 9 to 11 and nothing is left
  // under the ball at x = 0.
  g->transform().setPosition(Vec2{10, -0.5f});
  e.run(60);
  EXPECT_LT(b->transform().position().y, -1) << "the platform left; the ball fell";
  EXPECT_TRUE(g->getComponent<BoxCollider2D>()->overlapPoint({10, -0.5f}));
  EXPECT_FALSE(g->getComponent<BoxCollider2D>()->overlapPoint({0, -0.5f}));
}

// Covers a collider with a body (the crate) and one without (the wall). Each probe point lies
// outside the original shape and inside the scaled one.
TEST_F(Bodies, RescalingAnObjectRescalesItsShapes) {
  GameObject* crate = ball(scene(), "Crate", {0, 0}, 0.5f, BodyType::Kinematic);
  GameObject* wall = groundBox(scene(), "Wall", {5, 0}, {1, 1});
  e.run(1);
  EXPECT_EQ(world().overlapPoint({0.8f, 0}, LayerMask::all()), nullptr);
  EXPECT_EQ(world().overlapPoint({5.8f, 0}, LayerMask::all()), nullptr);
  // The circle's radius grows from 0.5 to 1, which takes in x = 0.8. The wall's half width also
  // grows from 0.5 to 1, so it spans 4 to 6 and takes in 5.8.
  crate->transform().setLocalScale({2, 2, 1});
  wall->transform().setLocalScale({2, 1, 1});
  e.run(1);
  EXPECT_EQ(world().overlapPoint({0.8f, 0}, LayerMask::all()), crate->getComponent<Collider2D>());
  EXPECT_EQ(world().overlapPoint({5.8f, 0}, LayerMask::all()), wall->getComponent<Collider2D>());
}

TEST_F(Bodies, RotationFollowsTheBodyInDegrees) {
  GameObject* b = ball(scene(), "Wheel", {0, 0}, 0.5f);
  auto* rb = b->getComponent<Rigidbody2D>();
  rb->setGravityScale(0);
  rb->setAngularVelocity(90);  // degrees per second, counter-clockwise
  // Damping would slow the spin, and the angle expected below assumes a constant 90 degrees a
  // second.
  rb->setAngularDamping(0);
  e.run(60);
  // The expected angle uses the steps the world has counted rather than the 60 frames asked for,
  // so it holds even if the two differ by a step.
  float turned = 90 * world().stepCount() / 60.f;  // 1.5 degrees a step
  EXPECT_NEAR(b->transform().rotation(), turned, 0.01f);
  EXPECT_NEAR(rb->rotation(), turned, 0.01f);
  EXPECT_NEAR(rb->angularVelocity(), 90, 0.01f);
  rb->setRotation(-30);
  // The transform shows the new angle before any step runs.
  EXPECT_FLOAT_EQ(b->transform().rotation(), -30);
  e.run(1);
  // Setting the rotation leaves the spin alone: one step of 1.5 degrees takes -30 to -28.5.
  EXPECT_NEAR(rb->rotation(), -28.5f, 0.01f);
}

// The speed is lost on the way into static, not stored: the body starts again from zero when it is
// made dynamic.
TEST_F(Bodies, SwitchingToStaticStopsABodyAndDynamicReleasesIt) {
  GameObject* b = ball(scene(), "Ball", {0, 10}, 0.2f);
  auto* rb = b->getComponent<Rigidbody2D>();
  e.run(30);
  rb->setBodyType(BodyType::Static);
  // No step has run since the switch, so the velocity must be cleared by the switch itself.
  EXPECT_EQ(rb->velocity(), Vec2{});
  float y = b->transform().position().y;
  e.run(30);
  EXPECT_FLOAT_EQ(b->transform().position().y, y);
  rb->setBodyType(BodyType::Dynamic);
  EXPECT_EQ(rb->velocity(), Vec2{}) << "released from rest";
  e.run(30);
  // Half a second from rest is a fall of about 1.2 m, just over the one metre asked for.
  EXPECT_LT(b->transform().position().y, y - 1);
}

// Switching simulation off stops the movement and also takes the shape out of queries. Both
// overlap checks follow the state they test without a step that could catch up first.
TEST_F(Bodies, SimulationOffFreezesAndHidesABody) {
  GameObject* b = ball(scene(), "Ball", {0, 10}, 0.2f);
  auto* rb = b->getComponent<Rigidbody2D>();
  rb->setSimulated(false);
  e.run(30);
  EXPECT_FLOAT_EQ(b->transform().position().y, 10);
  EXPECT_EQ(world().overlapCircle({0, 10}, 0.1f, LayerMask::all()), nullptr);
  rb->setSimulated(true);
  EXPECT_NE(world().overlapCircle({0, 10}, 0.1f, LayerMask::all()), nullptr);
  e.run(30);
  EXPECT_LT(b->transform().position().y, 9);
}

TEST_F(Bodies, HidingAnObjectOrDisablingAComponentTakesItOutOfTheWorld) {
  GameObject* g = groundBox(scene(), "Ground", {0, -0.5f}, {10, 1});
  GameObject* b = ball(scene(), "Ball", {0, 0.25f}, 0.25f);
  e.run(10);
  g->setActive(false);
  EXPECT_EQ(world().overlapCircle({0, -0.5f}, 0.1f, LayerMask::all()), nullptr);
  // A third of a second is a fall of about 0.55 m, enough to bring the ball's centre from 0.25 to
  // below the ground's former surface at 0.
  e.run(20);
  EXPECT_LT(b->transform().position().y, 0) << "falls through the hidden ground";
  g->setActive(true);
  EXPECT_NE(world().overlapCircle({0, -0.5f}, 0.1f, LayerMask::all()), nullptr);

  auto* rb = b->getComponent<Rigidbody2D>();
  b->transform().setPosition(Vec2{0, 3});
  // The ball is still falling from the first half. Clearing its speed starts the second half from
  // rest at its new height.
  rb->setVelocity({});
  rb->setEnabled(false);
  e.run(20);
  EXPECT_FLOAT_EQ(b->transform().position().y, 3) << "a disabled body component holds still";
  rb->setEnabled(true);
  // The ground is active again by now, so falling past it shows that the ball's own collider is
  // gone while its body still moves.
  b->getComponent<CircleCollider2D>()->setEnabled(false);
  e.run(120);
  EXPECT_LT(b->transform().position().y, -1) << "without its collider it falls through";
}

// A body asleep on its support wakes and falls whichever way the support goes.
TEST_F(Bodies, ASleepingBodyFallsWhenItsSupportGoes) {
  // The text names the case in failures and also selects its setup below; the function takes the
  // support away from under the ball.
  struct Case {
    const char* what;
    std::function<void(GameObject* ground)> act;
  };
  std::vector<Case> cases = {
      {"hidden", [](GameObject* g) { g->setActive(false); }},
      {"destroyed", [](GameObject* g) { g->scene()->destroy(g); }},
      {"collider disabled",
       [](GameObject* g) { g->getComponent<Collider2D>()->setEnabled(false); }},
      {"moved away",
       [](GameObject* g) {
         g->transform().setPosition(Vec2{30, 0});
       }},
      {"resized",
       [](GameObject* g) {
         // The box shrinks around its centre at x = 0 to a half width of 0.05, while the ball
         // rests at x = 1 and so loses its support.
         g->getComponent<BoxCollider2D>()->setSize({0.1f, 0.1f});
       }},
      {"body simulation off",
       [](GameObject* g) { g->getComponent<Rigidbody2D>()->setSimulated(false); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    e.openEmptyScene();
    GameObject* g = groundBox(scene(), "Ground", {0, -0.5f}, {4, 1});
    // Only this case gives the ground a body, because its action switches that body off. In the
    // others the ground is a collider without a body. The string must stay equal to the name in
    // the list above.
    if (std::string(c.what) == "body simulation off")
      g->addComponent<Rigidbody2D>()->setBodyType(BodyType::Static);
    GameObject* b = ball(scene(), "Ball", {1, 0.25f}, 0.25f);
    e.run(120);
    // The case means nothing unless the ball really sleeps, since a sleeping body is not moved
    // until something wakes it. Box2D lets a body sleep after a short time at rest; two seconds
    // are enough here.
    ASSERT_FALSE(b->getComponent<Rigidbody2D>()->isAwake()) << "at rest and asleep";
    c.act(g);
    e.run(30);
    // If the ball wakes at once, half a second takes it from 0.25 to about -1, so this bound also
    // catches a late wake-up.
    EXPECT_LT(b->transform().position().y, -0.5f);
  }
}

// A dynamic body made static in flight is static in every way game code can see, whatever
// tries to move it, and a live body that meets it finds it as immovable as a real static one.
TEST_F(Bodies, ADynamicBodyMadeStaticStaysPutWhateverPushesIt) {
  // Each action gets the body just made static and the place where it stopped, so that the other
  // objects can be placed relative to it.
  struct Case {
    const char* what;
    std::function<void(Rigidbody2D& held, Vec2 at)> act;
  };
  std::vector<Case> cases = {
      {"velocity, force, impulse, torque, wake and gravity writes",
       [&](Rigidbody2D& rb, Vec2) {
         rb.setVelocity({3, 3});
         rb.setAngularVelocity(90);
         rb.addForce({0, 100});
         rb.addForceAtPosition({50, 0}, {0.2f, 5});
         rb.addImpulse({5, 5});
         rb.addTorque(10);
         rb.wakeUp();
         rb.setGravityScale(3);
         world().setGravity({0, -20});
       }},
      {"a ball dropped onto it",
       [&](Rigidbody2D&, Vec2 at) {
         // Slightly off centre but well within the held box, which reaches 0.8 to each side.
         ball(scene(), "Drop", at + Vec2{0.1f, 2}, 0.2f);
       }},
      {"a bar hinged to it",
       [&](Rigidbody2D& rb, Vec2 at) {
         GameObject* bar = scene().createObject("Bar");
         bar->transform().setPosition(at + Vec2{1.2f, 0});
         bar->addComponent<Rigidbody2D>();
         bar->addComponent<BoxCollider2D>()->setSize({1.2f, 0.1f});
         auto* h = bar->addComponent<HingeJoint2D>();
         h->setConnectedBody(&rb);
         // The bar is 1.2 long, so this anchor is its left end. In the world that is at.x + 1.2 -
         // 0.6 = at.x + 0.6, a point still within the held box.
         h->setAnchor({-0.6f, 0});
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    e.openEmptyScene();
    GameObject* b = scene().createObject("Held");
    b->transform().setPosition(Vec2{0, 8});
    auto* rb = b->addComponent<Rigidbody2D>();
    b->addComponent<BoxCollider2D>()->setSize({1.6f, 0.4f});
    e.run(20);
    // The body must be moving when it is stopped, otherwise the checks for zero velocity and an
    // unchanged place would prove nothing.
    ASSERT_LT(rb->velocity().y, -1) << "falling when it is stopped";
    rb->setBodyType(BodyType::Static);
    Vec2 at = b->transform().position().xy();
    c.act(*rb, at);
    e.run(90);
    EXPECT_EQ(rb->bodyType(), BodyType::Static);
    // Compared exactly: a static body may not drift even by a rounding error, neither in its
    // transform nor in the body's own position.
    EXPECT_EQ(b->transform().position().xy(), at);
    EXPECT_EQ(rb->position(), at);
    EXPECT_EQ(rb->velocity(), Vec2{});
    EXPECT_FALSE(rb->isAwake());
    // Present only in the case that drops a ball. Half the box's height plus the ball's radius is
    // 0.2 + 0.2 = 0.4 above the held body's centre.
    if (GameObject* drop = scene().find("Drop"))
      EXPECT_NEAR(drop->transform().position().y, at.y + 0.4f, 0.02f) << "rests on it";
    if (GameObject* bar = scene().find("Bar"))
      EXPECT_LT(bar->transform().position().y, at.y - 0.3f) << "swings down from it";

    // Moving it by hand puts it there, and there it stays.
    b->transform().setPosition(Vec2{3, 4});
    // The object was moved by its transform while static. Half a second later it must still be
    // exactly there, neither pulled back to its old place nor falling.
    e.run(30);
    EXPECT_EQ(b->transform().position().xy(), Vec2(3, 4));
    rb->setBodyType(BodyType::Dynamic);
    EXPECT_EQ(rb->velocity(), Vec2{}) << "released from rest";
    e.run(30);
    EXPECT_LT(b->transform().position().y, 3);
  }
}

// Objects kept across scene loads live in the surviving scene, with its own world.
TEST_F(Bodies, BodiesKeptAcrossSceneLoadsMoveToTheSurvivingWorld) {
  // The kept object carries what has to move along with it: a body with its own circle, a collider
  // on a child, and a joint that holds it up at (0, 10).
  GameObject* keep = ball(scene(), "Kept", {0, 10}, 0.2f);
  GameObject* arm = scene().createObject("Arm", keep);
  arm->transform().setLocalPosition({1, 0});
  arm->addComponent<BoxCollider2D>()->setSize({0.5f, 0.1f});
  auto* j = keep->addComponent<TargetJoint2D>();
  j->setTarget({0, 10});
  GameObject* crate = ball(scene(), "Crate", {4, 10}, 0.2f);
  // The body, shapes and joint run in the first world for a while, so the move concerns things
  // that are already in use there.
  e.run(5);
  e.dontDestroyOnLoad(keep);
  e.run(5);
  auto* rb = keep->getComponent<Rigidbody2D>();
  PhysicsWorld* survivor = e.persistentScene().findSystem<PhysicsWorld>();
  ASSERT_NE(survivor, nullptr);
  // The arm sits at local (1, 0), so a probe at (1, 10) finds the child's box and not the ball of
  // radius 0.2.
  EXPECT_NE(survivor->overlapCircle({1, 10}, 0.1f, LayerMask::all()), nullptr) << "its child too";
  EXPECT_EQ(world().overlapCircle({0, 10}, 0.1f, LayerMask::all()), nullptr);
  // The joint must work in the new world as well; without it the ball would fall away from y = 10.
  EXPECT_TRUE(j->active());
  EXPECT_NEAR(keep->transform().position().y, 10, 0.1f) << "still held by its joint";
  (void)crate;
  // Everything the kept body uses must belong to the surviving world by now, because the steps
  // below run after the old one has been replaced.
  e.openEmptyScene();  // the old world goes
  j->setEnabled(false);
  e.run(30);
  EXPECT_LT(keep->transform().position().y, 9.2f) << "and it falls on in the surviving scene";
  EXPECT_LT(rb->velocity().y, -1);
  // A new scene does not remove the kept object, so it is destroyed by hand. The frames after that
  // step the surviving world without it.
  e.persistentScene().destroy(keep);
  e.run(2);
}

}  // namespace
}  // namespace ink::physics_test
