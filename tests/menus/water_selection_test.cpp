// The water levels as the game ships them: the mode's selection offers the levels whose files
// are written, with their stars, and says "coming soon" on the rest; the first one starts level
// 111; the mode's star lock opens onto them.
#include <gtest/gtest.h>

#include <filesystem>

#include "menus/level.h"
#include "menus/menu_support.h"
#include "menus/select_mode.h"
#include "platform/core/engine.h"
#include "platform/store/prefs.h"

namespace inkfall {
namespace {

constexpr int kWaterOffset = 110;

class WaterSelection : public testing::MenuTest {
 protected:
  // Back to the shipped water levels: the placeholders of the copy go.
  void SetUp() override {
    for (int n = 1; n <= 20; ++n)
      if (!written(n)) data_.removeLevel(kWaterOffset + n);
  }
  static bool written(int levelInMode) {
    return std::filesystem::exists(ink::defaultResourceDir() / "Level" /
                                   (ink::testing::DataCopy::levelName(kWaterOffset + levelInMode) +
                                    ".json"));
  }
  std::string button(int levelInMode) {
    char name[16];
    std::snprintf(name, sizeof name, "Button %02d", levelInMode);
    return "Canvas/Scroll View/Content/Page " + std::to_string((levelInMode - 1) / 15 + 1) + "/" +
           name;
  }
};

TEST_F(WaterSelection, WrittenLevelsOpenWithTheirStarsAndTheRestAreComingSoon) {
  ASSERT_TRUE(written(1)) << "the first water level ships";
  h.prefs().setInt("SceneUnlockedWM", 20);
  h.prefs().setInt("M3StarLevel1", 3);
  h.prefs().setInt("M3StarLevel2", 1);
  open("Water Mode");
  int offered = 0;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE(n);
    std::string b = button(n);
    const bool w = written(n);
    EXPECT_EQ(component<Level>(b)->available(), w);
    EXPECT_EQ(component<ink::Button>(b)->usable(), w);
    EXPECT_EQ(on(b + "/Soon"), !w);
    EXPECT_EQ(label(b + "/Number"), w ? std::to_string(n) : "");
    int stars = 0;
    for (int s = 1; s <= 3; ++s) stars += on(b + "/Stars/Star " + std::to_string(s));
    EXPECT_EQ(stars, n == 1 ? 3 : n == 2 ? 1 : 0);
    offered += w;
  }
  EXPECT_LT(offered, 20) << "update this test's idea of coming soon once all twenty ship";

  click(button(1));
  ASSERT_TRUE(runUntilScene("Play"));
  EXPECT_EQ(h.prefs().getInt("load_level"), kWaterOffset + 1);
  h.run(2);
  EXPECT_NE(h.find("111 Lift Off"), nullptr) << "the level's own template is open";
}

TEST_F(WaterSelection, TheStarLockOpensOntoTheWrittenLevels) {
  for (int n = 1; n <= 30; ++n) h.prefs().setInt("M1StarLevel" + std::to_string(n), 3);
  open("Home");
  const std::string card = "Canvas/Modes/Strip/Water";
  int count = 0;
  for (int n = 1; n <= 20; ++n) count += written(n);
  EXPECT_EQ(label(card + "/Levels"), std::to_string(count) + (count == 1 ? " level" : " levels"));
  EXPECT_EQ(label(card + "/Lock/Stars"), "90/90");
  ink::Button* lock = component<ink::Button>(card + "/Lock");
  ASSERT_TRUE(lock->usable()) << "90 stars open the water mode";
  lock->click();
  h.run(120);
  EXPECT_FALSE(on(card + "/Lock"));
  EXPECT_EQ(h.prefs().getInt("UnlockMode3"), 1);
}

}  // namespace
}  // namespace inkfall
