// The level's pause as a player meets it in the level shell: Escape opens the panel and stops
// the level dead, Escape again carries on exactly where it stopped; the window losing the focus
// pauses too (a stroke in progress ends as if the finger lifted); the panel is worked with the
// keyboard alone, and its ways out leave the game clock running.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/draw_line.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "play/level_proof.h"
#include "play/pause_menu.h"
#include "play/ui_control.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::Key;

struct BodyState {
  float x, y, angle, vx, vy;
};

std::vector<BodyState> bodies(ink::Scene& scene) {
  std::vector<BodyState> out;
  for (ink::Rigidbody2D* b : scene.findComponents<ink::Rigidbody2D>()) {
    ink::Vec2 p = b->gameObject().transform().position().xy();
    ink::Vec2 v = b->velocity();
    out.push_back({p.x, p.y, b->gameObject().transform().rotation(), v.x, v.y});
  }
  return out;
}

void expectSame(const std::vector<BodyState>& a, const std::vector<BodyState>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("body " + std::to_string(i));
    EXPECT_FLOAT_EQ(a[i].x, b[i].x);
    EXPECT_FLOAT_EQ(a[i].y, b[i].y);
    EXPECT_FLOAT_EQ(a[i].angle, b[i].angle);
    EXPECT_FLOAT_EQ(a[i].vx, b[i].vx);
    EXPECT_FLOAT_EQ(a[i].vy, b[i].vy);
  }
}

bool moving(const std::vector<BodyState>& s) {
  for (const BodyState& b : s)
    if (std::abs(b.vx) + std::abs(b.vy) > 0.05f) return true;
  return false;
}

// One frame of the run with a key going down in it, and one with it coming up.
void tapKey(ink::Engine& engine, LevelRun& run, Key key) {
  engine.input().keyDown(key);
  run.step();
  engine.input().keyUp(key);
  run.step();
}

PauseMenu* pauseMenu(ink::Scene& scene) {
  ink::GameObject* o = scene.find("Pause UI");
  return o ? o->getComponent<PauseMenu>() : nullptr;
}

ink::GameObject* panel(ink::Scene& scene) {
  ink::GameObject* o = scene.find("Pause UI");
  return o ? o->findChild("Panel") : nullptr;
}

// Level 1 with its reference stroke drawn, stepped until the stroke is done and the box moves.
struct Played {
  ink::testing::Harness h;
  LevelRun run{h.engine(), 1};
  explicit Played(int extraFrames) {
    LevelMeta meta;
    std::string err;
    EXPECT_TRUE(run.ok()) << run.error();
    EXPECT_TRUE(readLevelMeta(h.engine(), 1, meta, &err)) << err;
    run.play(meta.solution);
    while (!run.scriptFinished() && run.elapsed() < 10) run.step();
    for (int i = 0; i < extraFrames; ++i) run.step();
  }
};

TEST(Pause, EscapeStopsTheLevelDeadAndEscapeAgainCarriesOnExactlyWhereItStopped) {
  Played paused(20), twin(20);
  ink::Engine& engine = paused.h.engine();
  ASSERT_TRUE(moving(bodies(engine.scene()))) << "the box is on its way";
  ASSERT_NE(pauseMenu(engine.scene()), nullptr);
  EXPECT_FALSE(panel(engine.scene())->activeSelf());

  engine.input().keyDown(Key::Escape);
  paused.run.step();
  twin.run.step();  // the frame of the key: both still ran their physics step
  engine.input().keyUp(Key::Escape);
  EXPECT_TRUE(panel(engine.scene())->activeInHierarchy());
  EXPECT_TRUE(pauseMenu(engine.scene())->paused());
  EXPECT_TRUE(paused.run.hud()->stopDrawLine);

  std::vector<BodyState> atPause = bodies(engine.scene());
  double clock = engine.time().clock;
  int strokes = paused.run.hud()->tempCount, stars = paused.run.hud()->countStar;
  for (int i = 0; i < 120; ++i) paused.run.step();
  expectSame(bodies(engine.scene()), atPause);
  EXPECT_DOUBLE_EQ(engine.time().clock, clock);
  EXPECT_EQ(paused.run.hud()->tempCount, strokes);
  EXPECT_EQ(paused.run.hud()->countStar, stars);
  EXPECT_TRUE(panel(engine.scene())->activeInHierarchy());

  engine.input().keyDown(Key::Escape);
  paused.run.step();  // the panel closes in this frame's steps, after its (still) physics
  engine.input().keyUp(Key::Escape);
  EXPECT_FALSE(panel(engine.scene())->activeInHierarchy());
  EXPECT_FALSE(pauseMenu(engine.scene())->paused());
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1);
  expectSame(bodies(engine.scene()), atPause);

  // From here the paused play runs as the one that never paused.
  for (int i = 0; i < 90; ++i) {
    paused.run.step();
    twin.run.step();
  }
  expectSame(bodies(engine.scene()), bodies(twin.h.engine().scene()));
  EXPECT_FALSE(paused.run.hud()->stopDrawLine) << "drawing is back 0.1 s after the resume";
}

TEST(Pause, LosingTheFocusPausesAndTheKeyboardAloneWorksThePanel) {
  ink::testing::Harness h;
  LevelRun run(h.engine(), 1);
  ASSERT_TRUE(run.ok()) << run.error();
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(h.engine(), 1, meta, &err)) << err;
  run.play(meta.solution);
  ink::Engine& engine = h.engine();
  DrawLine* draw = h.find("Draw Line")->getComponent<DrawLine>();
  for (int i = 0; i < 300 && !(draw->line.get() && draw->line->pointsCount > 10); ++i) run.step();
  ASSERT_TRUE(draw->line.get()) << "the reference stroke is being drawn";

  // Mid-stroke the window loses the focus: the stroke ends as if the finger lifted, and the
  // level pauses.
  engine.input().loseFocus();
  run.step();
  EXPECT_TRUE(pauseMenu(engine.scene())->paused());
  EXPECT_TRUE(panel(engine.scene())->activeInHierarchy());
  EXPECT_TRUE(draw->line.empty());
  EXPECT_EQ(run.hud()->tempCount, 1);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 0);

  // Enter presses the focused Resume.
  tapKey(engine, run, Key::Enter);
  EXPECT_FALSE(pauseMenu(engine.scene())->paused());
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1);

  // Paused again, Down moves the focus to Restart and Enter restarts: a fresh play of the
  // level with the clock running.
  tapKey(engine, run, Key::Escape);
  ASSERT_TRUE(pauseMenu(engine.scene())->paused());
  tapKey(engine, run, Key::Down);  // the first key only shows where the focus is
  tapKey(engine, run, Key::Down);
  int loads = 0;
  engine.onSceneLoaded = [&](ink::Scene&) { ++loads; };
  tapKey(engine, run, Key::Enter);
  EXPECT_FLOAT_EQ(engine.time().timeScale, 1);
  ASSERT_TRUE(h.runUntil([&] { return loads == 1; }, 60));
  h.run(2);
  EXPECT_EQ(h.find("MainUI")->getComponent<UIControl>()->tempCount, 0);
  EXPECT_FALSE(pauseMenu(engine.scene())->paused());
  EXPECT_FALSE(panel(engine.scene())->activeSelf());
}

}  // namespace
}  // namespace inkfall
