// Strokes: edge colliders with a radius on rigid bodies, as the drawing code builds them.
#include <box2d/box2d.h>

#include "physics_support.h"

namespace ink::physics_test {
namespace {

using Strokes = PhysicsTest;

// Signed distance of p above the polyline at p's x (positive: above), or NaN if the polyline
// does not span p.x.
float heightAbove(const std::vector<Vec2>& poly, Vec2 p) {
  for (size_t i = 0; i + 1 < poly.size(); ++i) {
    Vec2 a = poly[i], b = poly[i + 1];
    if (a.x > b.x) std::swap(a, b);
    if (p.x < a.x || p.x > b.x || b.x - a.x < 1e-6f) continue;
    float y = a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
    return p.y - y;
  }
  return NAN;
}

std::vector<Vec2> worldPoints(GameObject* o) {
  std::vector<Vec2> out;
  for (Vec2 p : o->getComponent<EdgeCollider2D>()->points()) out.push_back(worldPoint(o, p));
  return out;
}

TEST_F(Strokes, AVStrokeDroppedTipFirstRestsOnAnotherStroke) {
  groundBox(scene(), "Ground", {0, -0.5f}, {20, 1});
  const float r = 0.05f;  // a stroke 0.1 wide
  GameObject* lower = stroke(scene(), "Lower", line({-2, 0.3f}, {2, 0.3f}, 80), r, 2);
  std::vector<Vec2> v = line({-0.6f, 2.8f}, {0, 2}, 30);
  for (Vec2 p : line({0, 2}, {0.6f, 2.8f}, 30)) v.push_back(p);
  GameObject* upper = stroke(scene(), "Upper", v, r, 1);
  float h = NAN;
  for (int frame = 0; frame < 240; ++frame) {
    e.run(1);
    // The tip may dip into the rounded thickness at impact (discrete steps at ~6 m/s), but it
    // never crosses the lower stroke's middle line.
    Vec2 tip = worldPoint(upper, {0, 2});
    h = heightAbove(worldPoints(lower), tip);
    if (!std::isnan(h)) ASSERT_GT(h, 0) << "frame " << frame;
  }
  EXPECT_NEAR(h, 2 * r, 0.01f) << "resting on top of it, the two thicknesses apart";
  EXPECT_NEAR(lowestY(lower), r, 0.02f) << "the lower stroke lies on the ground";
}

TEST_F(Strokes, AStrokeDroppedOnASpikeOfEdgeGroundIsHeld) {
  GameObject* g = scene().createObject("Ground");
  auto* ge = g->addComponent<EdgeCollider2D>();
  ge->setEdgeRadius(0.05f);
  ge->setPoints({{-4, 0}, {-0.4f, 0}, {0, 1.2f}, {0.4f, 0}, {4, 0}});
  const float r = 0.05f;
  // A flat stroke, no circles: only its rounded edge can meet the spike.
  GameObject* s = stroke(scene(), "Stroke", line({-1.5f, 3}, {1.5f, 3}, 60), r, 2);
  bool metTip = false;
  for (int frame = 0; frame < 300; ++frame) {
    e.run(1);
    float h = heightAbove(worldPoints(s), {0, 1.2f});
    if (std::isnan(h)) continue;
    // The spike's tip stays below the stroke's middle line wherever the stroke spans it.
    ASSERT_LT(h, 0) << "frame " << frame;
    if (h > -0.2f) metTip = true;
  }
  EXPECT_TRUE(metTip) << "the stroke did come down onto the spike";
  EXPECT_GT(lowestY(s), r - 0.02f) << "and never fell through the ground";
}

// A stroke's circles lie within its rounded edge: the edge's shapes collide for them, and only
// a circle that sticks out (off the line, wider, another material) keeps shapes of its own.
TEST_F(Strokes, CirclesWithinTheEdgeCollideThroughIt) {
  groundBox(scene(), "Ground", {0, -0.5f}, {20, 1});
  std::vector<Vec2> pts = line({-2, 1}, {2, 1}, 80);
  GameObject* s = stroke(scene(), "Stroke", pts, 0.05f, 2);
  s->getComponent<Rigidbody2D>()->setBodyType(BodyType::Static);
  auto circle = [&](Vec2 at, float radius, float friction) {
    auto* c = s->addComponent<CircleCollider2D>();
    c->setFriction(friction);
    c->setOffset(at);
    c->setRadius(radius);
    return c;
  };
  float f = s->getComponent<EdgeCollider2D>()->friction();
  std::vector<CircleCollider2D*> within;
  for (size_t i = 0; i < pts.size(); i += 13) within.push_back(circle(pts[i], 0.05f, f));
  CircleCollider2D* off = circle({0, 3}, 0.05f, f);
  CircleCollider2D* wide = circle(pts[40], 0.2f, f);
  CircleCollider2D* slippery = circle(pts[20], 0.05f, 0);
  for (CircleCollider2D* c : within) {
    EXPECT_EQ(c->fixtureCount(), 0);
    EXPECT_TRUE(c->overlapPoint(c->offset())) << "still its own disc to ask";
  }
  EXPECT_EQ(off->fixtureCount(), 1);
  EXPECT_EQ(wide->fixtureCount(), 1);
  EXPECT_EQ(slippery->fixtureCount(), 1);
  slippery->setFriction(f);
  EXPECT_EQ(slippery->fixtureCount(), 0) << "the same material now";

  // A ball dropped on a covered circle's point rests on the stroke's thickness.
  GameObject* b = ball(scene(), "Ball", within[2]->offset() + Vec2{0, 1}, 0.1f);
  e.run(120);
  EXPECT_NEAR(distance(b->transform().position().xy(), within[2]->offset()), 0.15f, 0.01f);

  // Without the edge the circles carry the stroke again.
  scene().destroy(s->getComponent<EdgeCollider2D>());
  e.run(1);
  for (CircleCollider2D* c : within) EXPECT_EQ(c->fixtureCount(), 1);
}

TEST_F(Strokes, PointsAreReportedExactlyAsGiven) {
  std::vector<Vec2> pts = line({0, 0}, {3, 0.001f}, 300);  // nearly straight: simplifies a lot
  GameObject* s = stroke(scene(), "S", pts, 0.05f);
  auto* edge = s->getComponent<EdgeCollider2D>();
  EXPECT_EQ(edge->points(), pts);
  EXPECT_LT(edge->shapePoints().size(), 5u);
  EXPECT_EQ(edge->fixtureCount(), int(edge->shapePoints().size()) - 1);
  // Simplified within a tenth of the width.
  for (Vec2 p : pts) {
    float d = 1e9f;
    const auto& sp = edge->shapePoints();
    for (size_t i = 0; i + 1 < sp.size(); ++i) {
      Vec2 ab = sp[i + 1] - sp[i];
      float t = std::clamp(dot(p - sp[i], ab) / ab.lengthSquared(), 0.f, 1.f);
      d = std::min(d, distance(p, sp[i] + ab * t));
    }
    EXPECT_LE(d, 0.1f * 0.1f + 1e-6f);
  }
}

// A stroke that grows point by point with its simulation off ends up exactly like one given
// all its points at once.
TEST_F(Strokes, GrowingWhileOffGivesTheSameShapesAsSettingAtOnce) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 400; ++i) pts.push_back({i * 0.02f, std::sin(i * 0.05f) * 0.8f});

  GameObject* a = scene().createObject("Grown");
  auto* rbA = a->addComponent<Rigidbody2D>();
  rbA->setSimulated(false);
  auto* ea = a->addComponent<EdgeCollider2D>();
  ea->setEdgeRadius(0.05f);
  std::vector<Vec2> growing;
  for (Vec2 p : pts) {
    growing.push_back(p);
    if (growing.size() >= 2) ea->setPoints(growing);
  }
  rbA->setMass(2);
  rbA->setSimulated(true);

  GameObject* b = stroke(scene(), "AtOnce", pts, 0.05f, 2);
  b->transform().setPosition(Vec2{0, 0});

  b2Body* ba = rbA->raw();
  b2Body* bb = b->getComponent<Rigidbody2D>()->raw();
  ASSERT_EQ(ba->GetFixtureList() != nullptr, true);
  std::vector<std::vector<float>> sa, sb;
  for (b2Body* body : {ba, bb}) {
    auto& out = body == ba ? sa : sb;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      auto* poly = static_cast<b2PolygonShape*>(f->GetShape());
      ASSERT_EQ(f->GetType(), b2Shape::e_polygon);
      std::vector<float> v{poly->m_radius};
      for (int i = 0; i < poly->m_count; ++i) {
        v.push_back(poly->m_vertices[i].x);
        v.push_back(poly->m_vertices[i].y);
      }
      out.push_back(v);
    }
  }
  EXPECT_EQ(sa, sb);
  EXPECT_EQ(ea->points(), pts);
  EXPECT_FLOAT_EQ(ba->GetMass(), bb->GetMass());
  EXPECT_FLOAT_EQ(ba->GetInertia(), bb->GetInertia());
}

TEST_F(Strokes, ExplicitMassSurvivesTypeSwitchesAndColliderChanges) {
  GameObject* s = stroke(scene(), "S", line({1, 2}, {5, 2}, 50), 0.05f, 1.5f);
  auto* rb = s->getComponent<Rigidbody2D>();
  world().setGravity({0, 0});
  auto impulseResponse = [&] {
    // An impulse J changes the velocity by J / m.
    rb->setVelocity({});
    rb->addImpulse({3, 0});
    float v = rb->velocity().x;
    rb->setVelocity({});
    return 3 / v;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  std::vector<Step> steps = {
      {"static then dynamic",
       [&] {
         rb->setBodyType(BodyType::Static);
         e.run(1);
         rb->setBodyType(BodyType::Dynamic);
       }},
      {"kinematic then dynamic",
       [&] {
         rb->setBodyType(BodyType::Kinematic);
         rb->setBodyType(BodyType::Dynamic);
       }},
      {"a circle collider added",
       [&] {
         auto* c = s->addComponent<CircleCollider2D>();
         c->setRadius(0.05f);
         c->setOffset({5, 2});
       }},
      {"a collider removed", [&] { scene().destroy(s->getComponent<CircleCollider2D>()); }},
      {"fixed rotation on and off",
       [&] {
         rb->setFixedRotation(true);
         rb->setFixedRotation(false);
       }},
      {"edge points replaced",
       [&] {
         s->getComponent<EdgeCollider2D>()->setPoints(line({0, 0}, {1, 1}, 9));
       }},
      {"simulation off and on",
       [&] {
         rb->setSimulated(false);
         rb->setSimulated(true);
       }},
      {"a dense box added",
       [&] {
         auto* b = s->addComponent<BoxCollider2D>();
         b->setSize({2, 2});
         b->setDensity(50);
       }},
  };
  for (auto& st : steps) {
    SCOPED_TRACE(st.what);
    st.act();
    e.run(1);
    EXPECT_FLOAT_EQ(rb->mass(), 1.5f);
    EXPECT_FLOAT_EQ(rb->raw()->GetMass(), 1.5f);
    EXPECT_NEAR(impulseResponse(), 1.5f, 1e-4f);
  }
  rb->useAutoMass();
  e.run(1);
  EXPECT_GT(rb->mass(), 100.f) << "back to densities: the 2x2 box of density 50 dominates";
}

TEST_F(Strokes, ExplicitMassIsSpreadAlongTheStroke) {
  // A straight stroke from (1, 2) to (5, 2): centre at its middle, inertia of a thin rod.
  GameObject* s = stroke(scene(), "S", line({1, 2}, {5, 2}, 41), 0.05f, 2);
  auto* rb = s->getComponent<Rigidbody2D>();
  b2Body* b = rb->raw();
  EXPECT_NEAR(b->GetLocalCenter().x, 3, 1e-4f);
  EXPECT_NEAR(b->GetLocalCenter().y, 2, 1e-4f);
  float w = 0.1f, L = 4;
  EXPECT_NEAR(rb->inertia(), 2 * (L * L + w * w) / 12, 1e-3f);
  // Box2D reports inertia about the body origin.
  EXPECT_NEAR(b->GetInertia(), rb->inertia() + 2 * (9 + 4), 1e-2f);
}

TEST_F(Strokes, MassFarFromTheOriginDoesNotTripBox2D) {
  // A tiny circle a long way from the body origin: I_c is minute next to m|c|².
  GameObject* o = scene().createObject("Far");
  auto* rb = o->addComponent<Rigidbody2D>();
  auto* c = o->addComponent<CircleCollider2D>();
  c->setRadius(0.01f);
  c->setOffset({900, 700});
  rb->setMass(3);
  e.run(2);
  EXPECT_FLOAT_EQ(rb->raw()->GetMass(), 3);
  auto* edge = o->addComponent<EdgeCollider2D>();
  edge->setEdgeRadius(0.05f);
  edge->setPoints({{1000, 500}, {1000.001f, 500}});
  e.run(2);
  EXPECT_FLOAT_EQ(rb->raw()->GetMass(), 3);
}

TEST_F(Strokes, EdgeOnlyBodyWithoutExplicitMassWeighsByItsStrip) {
  GameObject* s = stroke(scene(), "S", line({0, 0}, {2, 0}, 3), 0.05f);
  auto* rb = s->getComponent<Rigidbody2D>();
  EXPECT_NEAR(rb->mass(), 2 * 0.1f, 1e-4f) << "density 1 over a 2 x 0.1 strip";
  s->getComponent<EdgeCollider2D>()->setDensity(3);
  EXPECT_NEAR(rb->mass(), 0.6f, 1e-4f);
}

TEST_F(Strokes, TwoCoincidingPointsMakeARoundDot) {
  // A quick tap: a stroke of two points at the same place.
  GameObject* s = stroke(scene(), "Tap", {{1, 1}, {1, 1}}, 0.05f, 0.04f);
  auto* edge = s->getComponent<EdgeCollider2D>();
  EXPECT_EQ(edge->fixtureCount(), 1);
  EXPECT_TRUE(edge->overlapPoint({1.04f, 1}));
  EXPECT_FALSE(edge->overlapPoint({1.06f, 1}));
  groundBox(scene(), "Ground", {0, -0.5f}, {10, 1});
  e.run(120);
  EXPECT_NEAR(s->transform().transformPoint({1, 1}).y, 0.05f, 0.02f);
}

TEST_F(Strokes, ThinEdgesAreBox2DEdges) {
  GameObject* g = scene().createObject("Ground");
  auto* edge = g->addComponent<EdgeCollider2D>();
  edge->setPoints({{-5, 0}, {0, 0}, {0, 0}, {5, 0}});  // a repeated point is skipped
  EXPECT_EQ(edge->fixtureCount(), 2);
  GameObject* b = ball(scene(), "Ball", {1, 2}, 0.25f);
  e.run(180);
  EXPECT_NEAR(b->transform().position().y, 0.25f + b2_polygonRadius, 0.01f);
}

// The drawing flow: a stroke grows with its simulation off while the level is frozen, then is
// switched on, released and falls onto the ground with the circles it picked up on the way.
TEST_F(Strokes, AStrokeDrawnWhileFrozenFallsWhenReleased) {
  groundBox(scene(), "Ground", {0, -0.5f}, {20, 1});
  GameObject* box = ball(scene(), "Box", {3, 0.25f}, 0.25f);
  GameObject* s = scene().createObject("Line");
  auto* rb = s->addComponent<Rigidbody2D>();
  auto* edge = s->addComponent<EdgeCollider2D>();
  rb->setSimulated(false);
  edge->setEdgeRadius(0.05f);
  s->setLayer(3);
  e.run(1);
  for (auto* body : scene().findComponents<Rigidbody2D>()) body->setBodyType(BodyType::Static);
  std::vector<Vec2> pts;
  Vec2 anchor{10000, 10000};
  for (int i = 0; i < 120; ++i) {
    pts.push_back({-2 + i * 0.03f, 2 + 0.3f * std::sin(i * 0.05f)});
    if (pts.size() == 2) edge->setPoints(pts);
    if (pts.size() > 2) edge->appendPoint(pts.back());
    if (distance(anchor, pts.back()) > 0.5f) {
      anchor = pts.back();
      auto* c = s->addComponent<CircleCollider2D>();
      c->setOffset(pts.back());
      c->setRadius(0.05f);
    }
    e.run(1);
    ASSERT_EQ(edge->points().size(), pts.size() < 2 ? 2u : pts.size());
    EXPECT_EQ(world().overlapCircle(pts.back(), 0.1f, LayerMask::all()), nullptr)
        << "a stroke being drawn is not there yet";
  }
  EXPECT_EQ(edge->points(), pts);
  rb->setMass(2);
  rb->setSimulated(true);
  s->setLayer(0);
  for (auto* body : scene().findComponents<Rigidbody2D>()) body->setBodyType(BodyType::Dynamic);
  EXPECT_NE(world().overlapCircle(pts[60], 0.06f, LayerMask::of({0})), nullptr);
  EXPECT_FLOAT_EQ(rb->mass(), 2);
  e.run(180);
  EXPECT_NEAR(lowestY(s), 0.05f, 0.02f) << "lying on the ground";
  EXPECT_NEAR(box->transform().position().y, 0.25f, 0.02f);
}

}  // namespace
}  // namespace ink::physics_test
