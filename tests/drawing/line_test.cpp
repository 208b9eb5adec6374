// The stroke body on its own: which points it accepts, where its circles go, and the water push.
#include "drawing/line.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/level_fixture.h"

namespace inkfall {
namespace {

using ink::Vec2;
using testing::LevelFixture;

// A stroke made from the test template, as a controller makes it (physics off, spacing, width).
class LineTest : public ::testing::Test {
 protected:
  // Width and spacing are set before any point is offered, since both act on points as they
  // arrive. With `started` false no frame is run, which leaves the circle anchor as it was at
  // creation.
  Line* makeStroke(float minDistance, float width, bool started = true) {
    std::string error;
    ink::Prefab prefab = fx.engine().templates().load("Line/0", &error);
    EXPECT_TRUE(prefab) << error;
    ink::GameObject* o = fx.engine().templates().instantiate(*prefab, fx.scene(), nullptr, &error);
    EXPECT_TRUE(o) << error;
    Line* line = o->getComponent<Line>();
    line->UsePhysics(false);
    line->SetPointMinDistance(minDistance);
    line->SetLineWidth(width);
    if (started) fx.run(1);  // its start step moves the circle anchor away
    return line;
  }

  // The template brings no circles of its own, so the tests can count these from zero.
  static std::vector<ink::CircleCollider2D*> circles(Line* line) {
    return line->gameObject().getComponents<ink::CircleCollider2D>();
  }

  // The invariants that must hold whenever a stroke is looked at.
  static void expectConsistent(Line* line) {
    // The sizes are asserted first because the loop below indexes both the points and the picture
    // by pointsCount.
    ASSERT_EQ(size_t(line->pointsCount), line->points.size());
    ASSERT_EQ(line->lineRenderer->positionCount(), line->pointsCount);
    for (int i = 0; i < line->pointsCount; ++i) {
      EXPECT_EQ(line->lineRenderer->getPosition(i), ink::Vec3(line->points[size_t(i)], 0)) << i;
    }
    // An edge needs two points to have a segment. Below that it still holds the template's points
    // and cannot match.
    if (line->pointsCount >= 2) {
      EXPECT_EQ(line->edge->points(), line->points);
    }
  }

  LevelFixture fx;
};

// With a spacing of 0.5, distance is measured from the last accepted point: 1.25 is 0.25 away and
// dropped, 1.5 is exactly 0.5 away and kept. Only a distance below the spacing is refused.
TEST_F(LineTest, FirstTwoPointsAlwaysAcceptedThenSpacingApplies) {
  Line* line = makeStroke(0.5f, 0.1f);
  struct Case {
    Vec2 offered;
    bool accepted;
    const char* why;
  };
  const Case cases[] = {
      {{1, 1}, true, "first point"},
      {{1, 1}, true, "second point, even on the first"},
      {{1.25f, 1}, false, "closer than the spacing"},
      {{1.5f, 1}, true, "exactly the spacing from the last accepted point"},
      {{1.5f, 1.25f}, false, "closer again"},
      {{1.5f, 2.5f}, true, "well apart"},
  };
  std::vector<Vec2> expected;
  for (const Case& c : cases) {
    line->AddPoint(c.offered);
    // The first case is accepted, so `expected` has an entry before back() is called on it.
    if (c.accepted) expected.push_back(c.offered);
    EXPECT_EQ(line->points, expected) << c.why;
    EXPECT_EQ(line->GetLastPoint(), expected.back()) << c.why;
    expectConsistent(line);
  }
}

TEST_F(LineTest, LastPointIsTheLastAcceptedNotTheLastOffered) {
  Line* line = makeStroke(0.5f, 0.1f);
  line->AddPoint({0, 0});
  line->AddPoint({1, 0});
  // Only 0.1 from (1, 0), where 0.5 is needed.
  line->AddPoint({1.1f, 0});  // dropped
  EXPECT_EQ(line->pointsCount, 2);
  EXPECT_EQ(line->GetLastPoint(), Vec2(1, 0));
}

TEST_F(LineTest, EdgeKeepsTemplatePointsUntilTheSecondPoint) {
  Line* line = makeStroke(0.05f, 0.1f);
  // Taken before any point is added, as the second point overwrites them.
  std::vector<Vec2> templatePoints = line->edge->points();
  line->AddPoint({2, 2});
  EXPECT_EQ(line->edge->points(), templatePoints);
  line->AddPoint({2.5f, 2});
  EXPECT_EQ(line->edge->points(), (std::vector<Vec2>{{2, 2}, {2.5f, 2}}));
  // Steps of 0.06 clear the spacing of 0.05 with room for rounding, so all 300 are kept and join
  // the first two.
  for (int i = 0; i < 300; ++i) line->AddPoint({2.5f + 0.06f * float(i + 1), 2});
  expectConsistent(line);
  EXPECT_EQ(line->pointsCount, 302);
}

TEST_F(LineTest, NoPointsGivesTheStrokeOrigin) {
  Line* line = makeStroke(0.05f, 0.1f);
  EXPECT_EQ(line->pointsCount, 0);
  // An empty stroke must answer with the origin and not read the back of an empty list.
  EXPECT_EQ(line->GetLastPoint(), Vec2(0, 0));
}

TEST_F(LineTest, SetLineWidthSetsPictureEdgeAndFutureCircles) {
  Line* line = makeStroke(0.05f, 0.1f);
  line->AddPoint({0, 0});  // a circle of radius 0.05
  line->SetLineWidth(0.16f);
  EXPECT_FLOAT_EQ(line->lineRenderer->startWidth, 0.16f);
  EXPECT_FLOAT_EQ(line->lineRenderer->endWidth, 0.16f);
  EXPECT_FLOAT_EQ(line->edge->edgeRadius(), 0.08f);
  EXPECT_FLOAT_EQ(line->circleRadius(), 0.08f);
  // Called directly, this adds a circle without the distance check that AddPoint makes.
  line->AddCircleCollider({3, 3});
  auto cs = circles(line);
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_FLOAT_EQ(cs[0]->radius(), 0.05f) << "circles already added keep their radius";
  EXPECT_FLOAT_EQ(cs[1]->radius(), 0.08f);
  EXPECT_EQ(cs[1]->offset(), Vec2(3, 3));
}

// Points every 0.05 along a straight line: circles go more than ten radii apart, never further
// than one step beyond that.
TEST_F(LineTest, CirclesAreSpacedMoreThanFiveWidthsApart) {
  struct Case {
    float width;
    float threshold;
  };
  for (Case c : {Case{0.1f, 0.5f}, Case{0.16f, 0.8f}}) {
    SCOPED_TRACE("width " + std::to_string(c.width));
    Line* line = makeStroke(0.01f, c.width);
    const float step = 0.05f;
    for (int i = 0; i <= 100; ++i) line->AddPoint({float(i) * step, 0});
    auto cs = circles(line);
    // The line is 5 units long and the widest gap about 0.85, so even the thick pen leaves more
    // than five circles.
    ASSERT_GE(cs.size(), 5u);
    EXPECT_EQ(cs[0]->offset(), Vec2(0, 0)) << "the first point after the start step gets one";
    for (size_t k = 1; k < cs.size(); ++k) {
      float gap = cs[k]->offset().x - cs[k - 1]->offset().x;
      EXPECT_GT(gap, c.threshold - 1e-5f) << k;
      EXPECT_LT(gap, c.threshold + step + 1e-4f) << k;
      EXPECT_FLOAT_EQ(cs[k]->radius(), c.width * 0.5f);
    }
    // The anchor follows the last circle, not the last point. If it moved with each point, steps
    // of 0.05 would never reach the threshold and no further circle would come.
    EXPECT_EQ(line->oldPoint, ink::Vec3(cs.back()->offset(), 0));
  }
}

TEST_F(LineTest, PointExactlyTenRadiiFromTheAnchorGetsNoCircle) {
  Line* line = makeStroke(0.01f, 0.1f);
  line->AddPoint({0, 0});
  ASSERT_EQ(circles(line).size(), 1u);
  line->AddPoint({0.5f, 0});  // exactly 10 × 0.05
  EXPECT_EQ(circles(line).size(), 1u);
  // Still measured from the circle at 0, as the point at 0.5 got none and left the anchor alone:
  // 0.52 is beyond 0.5.
  line->AddPoint({0.52f, 0});
  EXPECT_EQ(circles(line).size(), 2u);
}

// Before its start step the anchor is the origin: the creation frame's point is compared with it.
TEST_F(LineTest, AnchorIsTheOriginBeforeTheStartStep) {
  Line* line = makeStroke(0.01f, 0.1f, /*started=*/false);
  EXPECT_EQ(line->oldPoint, ink::Vec3(0, 0, 0));
  line->AddPoint({0.3f, 0});  // within 0.5 of the origin
  EXPECT_TRUE(circles(line).empty());
  fx.run(1);
  EXPECT_EQ(line->oldPoint, ink::Vec3(10000, 10000, 0));
  // Only 0.05 from the previous point, yet it gets a circle, because the start step has moved the
  // anchor far from any place in the level.
  line->AddPoint({0.35f, 0});
  EXPECT_EQ(circles(line).size(), 1u);
}

TEST(LineWater, RisesOnlyWhileDynamicWithNoSidewaysDrift) {
  LevelFixture fx;
  // The file has to be written before load() asks for the template by name.
  testing::writeFile(fx.resourceDir() / "Line" / "Water.json", testing::strokeTemplateJson(true));
  std::string error;
  ink::Prefab prefab = fx.engine().templates().load("Line/Water", &error);
  ASSERT_TRUE(prefab) << error;
  ink::GameObject* o = fx.engine().templates().instantiate(*prefab, fx.scene(), nullptr, &error);
  Line* line = o->getComponent<Line>();
  ASSERT_TRUE(line->inWater);
  line->AddPoint({0, 0});
  line->AddPoint({1, 0});
  // The speeds expected below have no mass in them, so a light stroke must rise like any other.
  line->rb->setMass(0.04f);

  line->rb->setBodyType(ink::BodyType::Static);
  fx.run(2);
  EXPECT_EQ(line->rb->velocity(), Vec2(0, 0)) << "a static stroke is not pushed";

  line->rb->setBodyType(ink::BodyType::Dynamic);
  // The push replaces the velocity and does not add to it: x goes from 3 to 0, and y becomes 0.833
  // where adding would give -0.167.
  line->rb->setVelocity({3, -1});
  fx.run(1);
  float dt = fx.engine().time().frameTime;
  EXPECT_FLOAT_EQ(line->rb->velocity().x, 0);
  EXPECT_NEAR(line->rb->velocity().y, 50 * dt, 1e-5);
  // Without gravity the push alone shows: 50 × dt per second, 0.83 units/s at 60 fps.
  line->rb->setGravityScale(0);
  Vec2 p0 = line->rb->position();
  fx.run(60);
  // 60 frames at 0.833 units/s make about 0.833 units. The tolerance of 0.01 is less than one
  // frame's travel.
  EXPECT_NEAR(line->rb->position().y - p0.y, 60 * dt * 50 * dt, 0.01);
  EXPECT_NEAR(line->rb->position().x, p0.x, 1e-4);
}

}  // namespace
}  // namespace inkfall
