// The water of a water level: how fast a floating body moves at each depth, the swell it rides,
// and the strokes of a level without water, which rise for good.
#include "drawing/water.h"

#include <gtest/gtest.h>

#include "drawing/stroke_rules.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::Vec2;

// Checks the water at three levels: floatSpeed asked directly, surfaceAt sampled while frames run,
// and a real body driven through stroke::floatUp. The first two tests share this pond and set
// their own waveHeight on it; their expected numbers rest on its surface at 1. The last test
// builds a new harness for each pass, since one pass needs a scene with no Water in it.
struct Pond {
  Pond() : h(false) {
    h.engine().openEmptyScene("Play", 2);
    water = h.scene().createObject("Water")->addComponent<Water>();
    water->surface = 1;
    water->floatGain = 3;
  }
  ink::testing::Harness h;
  Water* water = nullptr;
};

TEST(Water, RisesDeepDownSettlesOnTheSurfaceAndSinksBackFromAbove) {
  Pond pond;
  pond.water->waveHeight = 0;  // a still surface
  const float rise = 2;
  // The expected speed is the gap to the surface times floatGain, capped at rise both ways: at y
  // 0.5 the gap of 0.5 times 3 gives 1.5, while at y 0 the product 3 is cut to 2.
  struct Case {
    float y;
    float speed;
  } cases[] = {{-4, rise},  {0, rise},    {0.5f, 1.5f}, {0.9f, 0.3f},
               {1, 0},      {1.2f, -0.6f}, {3, -rise},  {40, -rise}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_NEAR(pond.water->floatSpeed({2, c.y}, rise), c.speed, 1e-5f);
  }
  // The surface holds over the banks beside the drawn water too.
  EXPECT_NEAR(pond.water->floatSpeed({50, -4}, rise), rise, 1e-5f);
}

TEST(Water, TheSwellMovesWithinItsHeight) {
  Pond pond;
  pond.water->waveHeight = 0.1f;
  float low = 1e9f, high = -1e9f;
  float first = pond.water->surfaceAt(0.3f);
  bool moved = false;
  for (int i = 0; i < 240; ++i) {
    pond.h.run(1);
    float y = pond.water->surfaceAt(0.3f);
    low = std::min(low, y);
    high = std::max(high, y);
    moved = moved || std::abs(y - first) > 0.02f;
  }
  EXPECT_TRUE(moved);
  EXPECT_GE(low, 1 - 0.1f - 1e-5f);
  EXPECT_LE(high, 1 + 0.1f + 1e-5f);
  // Two places read at the same moment must differ; a flat surface bobbing as a whole would pass
  // the checks above.
  EXPECT_NE(pond.water->surfaceAt(0), pond.water->surfaceAt(1.7f)) << "a wave, not a tide";
}

TEST(Water, WithoutWaterAStrokeRisesForGoodAndWithItStopsAtTheSurface) {
  for (bool withWater : {false, true}) {
    SCOPED_TRACE(withWater);
    ink::testing::Harness h(false);
    h.engine().openEmptyScene("Play", 2);
    if (withWater) {
      Water* w = h.scene().createObject("Water")->addComponent<Water>();
      w->surface = 0;
      w->waveHeight = 0;
    }
    ink::GameObject* o = h.scene().createObject("Stroke");
    o->transform().setPosition(Vec2{0, -3});
    auto* rb = o->addComponent<ink::Rigidbody2D>();
    rb->setGravityScale(0);
    o->addComponent<ink::CircleCollider2D>()->setRadius(0.1f);
    h.run(1);
    for (int i = 0; i < 300; ++i) {
      // Called before every frame, so the speed can follow the depth as the stroke climbs from -3.
      stroke::floatUp(*rb, 2, Water::of(h.scene()));
      h.run(1);
    }
    float y = rb->worldCenterOfMass().y;
    if (withWater)
      EXPECT_NEAR(y, 0, 0.02f);
    else
      EXPECT_GT(y, 5) << "up for good";
    // Rotation must end up locked in the pass with water and free in the other.
    EXPECT_EQ(rb->fixedRotation(), withWater);
  }
}

}  // namespace
}  // namespace inkfall
