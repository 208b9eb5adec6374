// The level shell as a player meets it: the HUD buttons do what they show, the hint reveals
// the level's reference path, and the win panel's next button leads to the next level.
#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/render/line_renderer.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "play/basic_mode_gc.h"
#include "play/level_proof.h"
#include "play/ui_control.h"
#include "save/keys.h"
#include "support/harness.h"

namespace inkfall {
namespace {

// An object under the HUD ("MainUI"), by its path from there.
ink::GameObject* underHud(ink::testing::Harness& h, const std::string& path) {
  ink::GameObject* hud = h.find("MainUI");
  return hud ? hud->findChild(path) : nullptr;
}

// Presses and releases the mouse on the middle of a UI object under the HUD.
void click(ink::testing::Harness& h, const std::string& path) {
  ink::GameObject* o = underHud(h, path);
  ASSERT_NE(o, nullptr) << path;
  ink::Vec2 at = ink::layoutOf(*o).screenCenter();
  uint64_t f = h.engine().time().frame;
  h.pressAt(f + 1, at);
  h.releaseAt(f + 3, at);
  h.run(4);
}

TEST(LevelShell, HintButtonRevealsTheReferencePathWithoutServices) {
  ink::testing::Harness h;
  LevelRun run(h.engine(), 3);
  ASSERT_TRUE(run.ok()) << run.error();
  h.run(5);
  EXPECT_EQ(h.find("Hint"), nullptr) << "the hint is hidden at the start";
  click(h, "Top/Hint Button");
  ink::GameObject* hint = underHud(h, "Hint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->activeInHierarchy()) << "the hint is shown after the press";
  // Its path is the level's first reference stroke, from its first point to its last.
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(h.engine(), 3, meta, &err)) << err;
  auto* path = underHud(h, "Hint/Path")->getComponent<ink::LineRenderer>();
  ASSERT_GE(path->positionCount(), 2);
  EXPECT_NEAR(path->getPosition(0).x, meta.solution.strokes[0].front().world.x, 0.05);
  EXPECT_NEAR(path->getPosition(path->positionCount() - 1).y,
              meta.solution.strokes[0].back().world.y, 0.05);
  // The press on the button drew nothing.
  EXPECT_EQ(run.hud()->tempCount, 0);
}

TEST(LevelShell, NextButtonOnTheWinPanelOpensTheNextLevel) {
  ink::testing::Harness h;
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(h.engine(), 1, meta, &err)) << err;
  LevelRun run(h.engine(), 1);
  ASSERT_TRUE(run.ok()) << run.error();
  run.play(meta.solution);
  while (!run.won() && run.elapsed() < 20) run.step();
  ASSERT_TRUE(run.won());
  h.run(40);  // the panel pops in
  click(h, "WinPanel/Card/Buttons/Next");
  h.run(3);
  EXPECT_EQ(h.prefs().getInt(keys::kLoadLevel), 2);
  ink::GameObject* hud = h.find("MainUI");
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->getComponent<UIControl>()->level, 2);
  EXPECT_EQ(hud->parent()->name.substr(0, 3), "002");
}

TEST(LevelShell, RestartButtonReopensTheSameLevelFresh) {
  ink::testing::Harness h;
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(h.engine(), 2, meta, &err)) << err;
  LevelRun run(h.engine(), 2);
  ASSERT_TRUE(run.ok()) << run.error();
  run.play(meta.solution);
  while (run.hud()->tempCount == 0 && run.elapsed() < 10) run.step();
  ASSERT_EQ(run.hud()->tempCount, 1);
  click(h, "Top/Restart");
  h.run(30);  // the reload waits a quarter of a second
  ink::GameObject* hud = h.find("MainUI");
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->getComponent<UIControl>()->level, 2);
  EXPECT_EQ(hud->getComponent<UIControl>()->tempCount, 0);
}

}  // namespace
}  // namespace inkfall
