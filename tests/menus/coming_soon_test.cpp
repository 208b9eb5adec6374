// Levels that are not written yet are not offered: with the level files after 12 removed from
// a copy of the game's data, their buttons show "coming soon" and do not open, Next on level 12
// goes back to the basic selection, and the cards of modes without levels say "coming soon".
#include <gtest/gtest.h>

#include "menus/level.h"
#include "menus/menu_support.h"
#include "menus/select_mode.h"
#include "platform/store/prefs.h"
#include "play/ui_control.h"

namespace inkfall {
namespace {

constexpr int kLastWritten = 12;

class ComingSoon : public testing::MenuTest {
 protected:
  void SetUp() override {
    for (int level = kLastWritten + 1; level <= 150; ++level) data_.removeLevel(level);
  }
  std::string button(int page, int levelInMode) {
    char name[16];
    std::snprintf(name, sizeof name, "Button %02d", levelInMode);
    return "Canvas/Scroll View/Content/Page " + std::to_string(page + 1) + "/" + name;
  }
};

TEST_F(ComingSoon, ButtonsOfMissingLevelsSaySoAndDoNotOpen) {
  // Everything unlocked: only the files decide.
  h.prefs().setInt("SceneUnlockedBM", 90);
  open("Basic Mode");
  struct Case {
    int level;
    bool written;
  };
  for (Case c : {Case{1, true}, Case{kLastWritten, true}, Case{kLastWritten + 1, false},
                 Case{15, false}, Case{16, false}, Case{90, false}}) {
    SCOPED_TRACE(c.level);
    std::string b = button((c.level - 1) / 15, c.level);
    EXPECT_EQ(on(b + "/Soon"), !c.written);
    EXPECT_EQ(label(b + "/Number"), c.written ? std::to_string(c.level) : "");
    EXPECT_FALSE(on(b + "/Lock"));
    EXPECT_EQ(component<ink::Button>(b)->usable(), c.written);
    EXPECT_EQ(component<Level>(b)->available(), c.written);
  }
  EXPECT_EQ(label(button(0, 14) + "/Soon/Label"), "coming\nsoon");

  // A press on a missing level (even through the operation itself) changes nothing.
  h.prefs().setInt("load_level", 5);
  component<Level>(button(0, kLastWritten + 1))->LoadScene();
  h.run(3);
  EXPECT_EQ(h.prefs().getInt("load_level"), 5);
  EXPECT_EQ(h.scene().name(), "Basic Mode");

  // The last written one opens.
  click(button(0, kLastWritten));
  EXPECT_TRUE(runUntilScene("Play"));
  EXPECT_EQ(h.prefs().getInt("load_level"), kLastWritten);
}

TEST_F(ComingSoon, AModeWithoutLevelsOffersOnlyComingSoon) {
  h.prefs().setInt("SceneUnlockedCW", 20);
  open("Collect Wood");
  for (int n : {1, 20}) {
    std::string b = button((n - 1) / 15, n);
    EXPECT_TRUE(on(b + "/Soon")) << n;
    EXPECT_FALSE(component<ink::Button>(b)->usable()) << n;
  }
}

TEST_F(ComingSoon, NextOnTheLastWrittenLevelGoesToTheModesSelection) {
  h.prefs().setInt("load_level", kLastWritten);
  open("Play");
  ink::GameObject* mainUI = h.find("MainUI");
  ASSERT_NE(mainUI, nullptr);
  mainUI->getComponent<UIControl>()->NextScene();
  EXPECT_TRUE(runUntilScene("Basic Mode"));
  EXPECT_EQ(h.prefs().getInt("load_level"), kLastWritten);
  // One before it still leads on to the next level.
  h.prefs().setInt("load_level", kLastWritten - 1);
  open("Play");
  h.find("MainUI")->getComponent<UIControl>()->NextScene();
  h.run(3);
  EXPECT_EQ(h.prefs().getInt("load_level"), kLastWritten);
  EXPECT_EQ(h.scene().name(), "Play");
}

TEST_F(ComingSoon, CardsOfModesWithoutLevelsSayComingSoonAndNeverOpen) {
  // Collect wood opened with its lock long ago: still nothing to open.
  h.prefs().setInt("UnlockMode2", 1);
  open("Home");
  const std::string strip = "Canvas/Modes/Strip";
  auto* cards = component<SelectMode>(strip);
  EXPECT_EQ(label(strip + "/Basic/Levels"), std::to_string(kLastWritten) + " levels");
  for (const char* mode : {"Collect Wood", "Water", "Space"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(label(strip + "/" + mode + "/Levels"), "coming soon");
    EXPECT_FALSE(on(strip + "/" + mode + "/Lock"));
  }
  for (int index = 1; index <= 3; ++index) {
    while (cards->modeNumber < index) cards->NextPage();
    h.run(120);
    EXPECT_EQ(cards->modeNumber, index);
    EXPECT_FALSE(cards->cardButton(index)->usable()) << index;
  }
  while (cards->modeNumber > 0) cards->BackPage();
  h.run(120);
  EXPECT_TRUE(cards->cardButton(0)->usable());
}

}  // namespace
}  // namespace inkfall
