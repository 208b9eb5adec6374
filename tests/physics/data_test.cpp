// Level data Box2D would abort on never reaches it: checks give error texts, setters refuse with
// a log line and leave the collider without shape, and template files report file and path.
#include "physics_support.h"
#include "platform/core/templates.h"
#include "support/harness.h"

namespace ink::physics_test {
namespace {

using Data = PhysicsTest;

// Each entry has a single fault, and the expected text is only part of the message. Points are
// numbered from zero there, so "point 2" is the third one. The last entry is only a placeholder of
// nine equal points until the loop below fills it.
TEST_F(Data, PolygonChecks) {
  const float nan = std::nanf("");
  struct Case {
    std::vector<Vec2> points;
    // An empty text means that the points must be accepted.
    const char* error;  // part of the message, "" for good data
  };
  std::vector<Case> cases = {
      {{{0, 0}, {1, 0}, {0, 1}}, ""},
      {{{0, 0}, {0, 1}, {1, 0}}, ""},  // the other winding
      {{{0, 0}, {1, 0}, {1, 1}, {0.5f, 1.5f}, {0, 1}}, ""},
      {{{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, ""},  // a point on a side is fine
      {{{0, 0}, {1, 0}}, "3 to 8 points, got 2"},
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, "collinear"},
      {{{0, 0}, {1, 0}, {0.5f, 0.000001f}}, "collinear"},
      {{{0, 0}, {0.001f, 0}, {0, 0.001f}}, "too close"},
      {{{0, 0}, {2, 0}, {1, 0.2f}, {2, 2}, {0, 2}}, "not make a convex polygon"},
      {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, "not in order"},
      {{{0, 0}, {1, 0}, {nan, 1}}, "point 2 is not a finite number"},
      {std::vector<Vec2>(9, Vec2{}), "3 to 8 points, got 9"},
  };
  // Spreads the nine points around the unit circle, 40 degrees apart, so that their number is the
  // only thing wrong with them. The index 11 is the place of that entry in the list: inserting a
  // case before it means changing the index.
  for (int i = 0; i < 9; ++i) cases[11].points[i] = rotate({1, 0}, i * 2 * kPi / 9);
  for (auto& c : cases) {
    std::string err = PolygonCollider2D::validate(c.points);
    // Good data needs its own branch: searching for an empty text succeeds in any string, so the
    // check below would pass whatever the message said.
    if (std::string(c.error).empty()) {
      EXPECT_EQ(err, "") << c.points.size() << " points";
    } else {
      EXPECT_NE(err.find(c.error), std::string::npos) << "got \"" << err << "\"";
    }
  }
}

// The smaller shapes only have to return some text or none; the wording is left to the setter
// test.
TEST_F(Data, OtherShapeChecks) {
  const float nan = std::nanf("");
  EXPECT_EQ(BoxCollider2D::validate({1, 2}), "");
  EXPECT_NE(BoxCollider2D::validate({0, 2}), "");
  EXPECT_NE(BoxCollider2D::validate({1, -1}), "");
  // NaN compares false with everything, so a check written as "not positive" through a simple
  // less-or-equal would let it pass.
  EXPECT_NE(BoxCollider2D::validate({nan, 1}), "");
  EXPECT_EQ(CircleCollider2D::validate(0.1f), "");
  EXPECT_NE(CircleCollider2D::validate(0), "");
  EXPECT_NE(CircleCollider2D::validate(-1), "");
  EXPECT_NE(CircleCollider2D::validate(nan), "");
  // Two equal points are accepted for an edge, unlike the nearly equal points of a polygon above.
  EXPECT_EQ(EdgeCollider2D::validate({{0, 0}, {0, 0}}, 0.05f), "");
  EXPECT_NE(EdgeCollider2D::validate({{0, 0}}), "");
  EXPECT_NE(EdgeCollider2D::validate({{0, 0}, {nan, 0}}), "");
  EXPECT_NE(EdgeCollider2D::validate({{0, 0}, {1, 0}}, -0.1f), "");
}

// Bad values go through the setters of colliders that already share a live body. Each must end up
// without fixtures, log its reason under its own type name, and work again once it gets good data.
TEST_F(Data, SettersRefuseBadDataWithALogLineAndNoShape) {
  LogCapture log;
  GameObject* o = scene().createObject("Thing");
  o->addComponent<Rigidbody2D>();
  auto* poly = o->addComponent<PolygonCollider2D>();
  poly->setPoints({{0, 0}, {1, 1}, {2, 2}});
  auto* box = o->addComponent<BoxCollider2D>();
  box->setSize({0, 1});
  auto* circle = o->addComponent<CircleCollider2D>();
  circle->setRadius(-1);
  auto* edge = o->addComponent<EdgeCollider2D>();
  edge->setPoints({{0, 0}, {std::nanf(""), 1}});
  e.run(30);  // stepping with all of that must not abort
  // Both are checked because they differ in kind: one tells whether the data is good, the other
  // whether a shape actually reached the world.
  for (Collider2D* c : std::vector<Collider2D*>{poly, box, circle, edge}) {
    EXPECT_FALSE(c->valid()) << c->typeName();
    EXPECT_EQ(c->fixtureCount(), 0) << c->typeName();
  }
  EXPECT_TRUE(log.contains("PolygonCollider2D: points are collinear"));
  EXPECT_TRUE(log.contains("BoxCollider2D: box size must be positive"));
  EXPECT_TRUE(log.contains("CircleCollider2D: circle radius must be a positive number"));
  EXPECT_TRUE(log.contains("EdgeCollider2D: point 1 is not a finite number"));
  // Good data brings the shapes back.
  poly->setPoints({{0, 0}, {1, 0}, {0, 1}});
  box->setSize({1, 1});
  circle->setRadius(0.5f);
  edge->setPoints({{0, 0}, {1, 0}});
  // No step runs after the good data is set, so the fixtures must be rebuilt by the setters
  // themselves.
  for (Collider2D* c : std::vector<Collider2D*>{poly, box, circle, edge}) {
    EXPECT_TRUE(c->valid());
    EXPECT_GT(c->fixtureCount(), 0) << c->typeName();
  }
  // Mass and other numbers are checked too.
  auto* rb = o->getComponent<Rigidbody2D>();
  // The first value is good and the next two are refused, so the mass must still read 2: a refused
  // number leaves the last good one in place.
  rb->setMass(2);
  rb->setMass(-1);
  rb->setMass(std::nanf(""));
  EXPECT_FLOAT_EQ(rb->mass(), 2);
  circle->setOffset({std::nanf(""), 0});
  // The offset was never set before, so keeping the old value means zero.
  EXPECT_EQ(circle->offset(), Vec2{});
  e.run(5);
}

// The size itself is valid here, and only its product with the scale is not: a height of 1 times 0
// is 0. Checking in the size setter alone would miss this, so the scaled shape has to be checked
// as well.
TEST_F(Data, ScalingToNothingGivesNoShapeRatherThanAnAbort) {
  LogCapture log;
  GameObject* o = groundBox(scene(), "Flat", {0, 0}, {1, 1});
  o->transform().setLocalScale({1, 0, 1});
  e.run(2);
  EXPECT_EQ(o->getComponent<BoxCollider2D>()->fixtureCount(), 0);
  // The message names the object, since the fault lies in its transform and not in the collider's
  // own data.
  EXPECT_TRUE(log.contains("BoxCollider2D on \"Flat\""));
  // A usable scale must bring the shape back without touching the collider. The box becomes 2 by
  // 3, with half extents 1 and 1.5, so (0.9, 1.4) lies inside and (1.1, 0) outside.
  o->transform().setLocalScale({2, 3, 1});
  e.run(1);
  EXPECT_NE(world().overlapPoint({0.9f, 1.4f}, LayerMask::all()), nullptr) << "scaled 2 x 3";
  EXPECT_EQ(world().overlapPoint({1.1f, 0}, LayerMask::all()), nullptr);
}

// Level files: the loader reports the faulty field with file and path.
TEST(PhysicsData, TemplateFilesReportBadShapes) {
  testing::Harness h(false);
  struct Case {
    const char* component;
    // The field at fault, which must appear in the error text.
    const char* expect;
  };
  for (Case c :
       {Case{R"({"type": "BoxCollider2D", "size": [0, 1]})", "size"},
        Case{R"({"type": "CircleCollider2D", "radius": 0})", "radius"},
        Case{R"({"type": "PolygonCollider2D", "points": [[0, 0], [1, 1], [2, 2]]})", "points"},
        Case{R"({"type": "EdgeCollider2D", "points": [[0, 0]]})", "points"},
        Case{R"({"type": "Rigidbody2D", "bodyType": "floaty"})", "bodyType"},
        Case{R"({"type": "Rigidbody2D", "mass": -2})", "mass"}}) {
    // Wraps the component in the smallest scene that can hold it: one object with one component.
    std::string text =
        std::string(R"({"objects": [{"name": "Thing", "components": [)") + c.component + "]}]}";
    std::string err;
    // A bad field must fail the whole load, not just skip the component, and the error must name
    // both the file and the field.
    EXPECT_FALSE(h.loadSceneJson(text, &err)) << c.component;
    EXPECT_NE(err.find("test-scene.json"), std::string::npos) << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << err;
  }
}

TEST(PhysicsData, TemplateFilesBuildBodiesCollidersAndJoints) {
  testing::Harness h(false);
  std::string err;
  // The wheel names the truck's body by its object name, so the joint can only work once that name
  // has been looked up among the objects of the scene.
  ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
    {"name": "Ground", "layer": 0, "components": [
      {"type": "EdgeCollider2D", "points": [[-5, 0], [5, 0]], "edgeRadius": 0.05, "friction": 0.8}]},
    {"name": "Truck", "position": [0, 1], "components": [
      {"type": "Rigidbody2D", "bodyType": "dynamic", "mass": 3, "gravityScale": 1,
       "linearDamping": 0.1, "bullet": false, "fixedRotation": false},
      {"type": "BoxCollider2D", "size": [2, 0.4], "offset": [0, 0.1], "density": 2}]},
    {"name": "Wheel", "position": [0.8, 0.5], "components": [
      {"type": "Rigidbody2D"},
      {"type": "CircleCollider2D", "radius": 0.3, "bounciness": 0.1},
      {"type": "WheelJoint2D", "connectedBody": "Truck", "useMotor": true, "motorSpeed": -90,
       "maxMotorTorque": 50, "frequency": 4, "dampingRatio": 0.5}]},
    {"name": "Zone", "position": [3, 0.5], "components": [
      {"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true}]}
  ]})",
                              &err))
      << err;
  h.run(60);
  GameObject* truck = h.find("Truck");
  ASSERT_NE(truck, nullptr);
  auto* rb = truck->getComponent<Rigidbody2D>();
  // An explicit mass wins over the collider's density: the box alone would give 2 x 0.4 x 2 = 1.6.
  EXPECT_FLOAT_EQ(rb->mass(), 3);
  EXPECT_EQ(rb->bodyType(), BodyType::Dynamic);
  auto* j = h.find("Wheel")->getComponent<WheelJoint2D>();
  // Active after a second of steps, which shows that the truck was found and the joint built.
  EXPECT_TRUE(j->active());
  EXPECT_FLOAT_EQ(j->motor().motorSpeed, -90);
  EXPECT_FLOAT_EQ(j->frequency, 4);
  EXPECT_TRUE(h.find("Zone")->getComponent<BoxCollider2D>()->isTrigger());
  EXPECT_FLOAT_EQ(h.find("Ground")->getComponent<EdgeCollider2D>()->friction(), 0.8f);
}

}  // namespace
}  // namespace ink::physics_test
