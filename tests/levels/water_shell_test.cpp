// The water level shell as a level gets it: the freeze-while-drawing controller on "Draw Line"
// with no override of the level's own, the pen cursor at the finger, strokes that weigh by
// their points, rise through the water and float on its swell, and a win that switches that
// controller off and shows the strokes it drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "drawing/draw_line.h"
#include "drawing/line1.h"
#include "drawing/temp_draw_line.h"
#include "drawing/water.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_controls.h"
#include "play/level_proof.h"
#include "play/ui_control.h"
#include "support/data_copy.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::Vec2;

constexpr float kSurface = 0.5f;

// A pool with nothing in it but a box resting on the far bank: the smallest water level.
std::string poolLevel() {
  return R"({"meta": {"title": "Pool", "idea": "a pool"}, "root": {
    "include": "Shared/WaterShell", "name": "120 Pool",
    "override": {"Water": {"components": {"Water": {"surface": 0.5, "left": -6, "right": 6}}}},
    "children": [
      {"name": "Floor", "layer": 9, "position": [0, -4.8],
       "components": [{"type": "BoxCollider2D", "size": [18, 0.8]},
                      {"type": "ShapeRenderer", "shape": "rectangle", "size": [18, 0.8], "color": "#86bb84"}]},
      {"include": "Shared/Box", "position": [7.5, -4]},
      {"include": "Shared/Goal", "position": [-7.5, -4.4]}
    ]}})";
}

struct Pool {
  Pool() {
    data.writeLevel(120, poolLevel());
    run.emplace(h.engine(), 120);
  }
  ink::GameObject* drawObject() { return h.scene().find("Draw Line"); }
  Line* stroke() {
    for (Line* l : h.scene().findComponents<Line>())
      if (l->gameObject().parent() == drawObject()) return l;
    return nullptr;
  }
  ink::testing::DataCopy data;
  ink::testing::Harness h{false, data.path()};
  std::optional<LevelRun> run;
};

TEST(WaterShell, DrawsWithTheFreezeControllerAndItsStrokesFloatUpToTheSwell) {
  Pool pool;
  ASSERT_TRUE(pool.run->ok()) << pool.run->error();
  ink::testing::Harness& h = pool.h;
  h.run(2);
  ink::GameObject* draw = pool.drawObject();
  ASSERT_NE(draw, nullptr);
  auto* temp = draw->getComponent<TempDrawLine>();
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(DrawingController::of(h.scene()), temp);
  EXPECT_EQ(h.scene().findComponent<DrawLine>(), nullptr) << "no DrawLine to switch off";
  auto* box = h.scene().find("Box")->getComponent<ink::Rigidbody2D>();

  // A stroke deep in the pool: the cursor shows at the finger and the box is held still.
  std::vector<Vec2> path;
  for (int i = 0; i <= 20; ++i) path.push_back({-2 + 0.1f * float(i), -3});
  uint64_t f = h.engine().time().frame;
  uint64_t end = h.strokeAt(f + 1, path);
  h.run(11);
  ink::GameObject* cursor = h.scene().find("PenSprite")->child(0);
  ASSERT_TRUE(cursor->activeSelf()) << "the pen's picture shows while drawing";
  Vec2 at = h.find("PenSprite")->transform().position().xy();
  EXPECT_NEAR(at.x, temp->drawPoint().x, 1e-4f);
  EXPECT_NEAR(at.y, -3, 0.05f);
  EXPECT_EQ(box->bodyType(), ink::BodyType::Static);
  h.run(int(end - f) - 10);
  EXPECT_FALSE(cursor->activeSelf());

  Line* stroke = pool.stroke();
  ASSERT_NE(stroke, nullptr);
  ASSERT_NE(stroke->gameObject().getComponent<Line1>(), nullptr);
  ASSERT_NE(stroke->gameObject().getComponent<LineInsideWater>(), nullptr);
  EXPECT_TRUE(stroke->gameObject().getComponent<Line1>()->inWater);
  EXPECT_NEAR(stroke->rb->mass(), 0.02f * float(stroke->pointsCount), 1e-4f)
      << "weighs by its points";
  const Vec2 start = stroke->rb->worldCenterOfMass();
  const float angle = stroke->gameObject().transform().rotation();

  h.run(60);
  Vec2 now = stroke->rb->worldCenterOfMass();
  EXPECT_GT(now.y - start.y, 0.5f) << "rises";
  EXPECT_NEAR(now.x, start.x, 1e-3f) << "no sideways drift";

  // At the surface it stays, riding the swell up and down, never off the top of the view.
  h.run(400);
  const Water* water = Water::of(h.scene());
  ASSERT_NE(water, nullptr);
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 180; ++i) {
    h.run(1);
    float y = stroke->rb->worldCenterOfMass().y;
    low = std::min(low, y);
    high = std::max(high, y);
  }
  EXPECT_GT(low, kSurface - water->waveHeight - 0.05f);
  EXPECT_LT(high, kSurface + water->waveHeight + 0.05f);
  EXPECT_GT(high - low, water->waveHeight * 0.5f) << "it bobs with the swell";
  EXPECT_FLOAT_EQ(stroke->gameObject().transform().rotation(), angle) << "keeps its slant";
}

TEST(WaterShell, AWinSwitchesTheFreezeControllerOffAndThePanelCountsItsStrokes) {
  ink::testing::Harness h;
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(h.engine(), 111, meta, &err)) << err;
  LevelRun run(h.engine(), 111);
  ASSERT_TRUE(run.ok()) << run.error();
  run.play(meta.solution);
  while (!run.won() && run.elapsed() < 30) run.step();
  ASSERT_TRUE(run.won());
  auto* temp = h.scene().findComponent<TempDrawLine>("Draw Line");
  ASSERT_NE(temp, nullptr);
  EXPECT_FALSE(temp->enabled()) << "no drawing on the win panel";
  for (int i = 0; i < 10; ++i) run.step();
  ink::GameObject* label = h.find("MainUI")->findChild("WinPanel/Card/Line");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getComponent<ink::Text>()->text,
            "Line: " + std::to_string(meta.solution.strokes.size()));
}

}  // namespace
}  // namespace inkfall
