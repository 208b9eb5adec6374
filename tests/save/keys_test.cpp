/*
 * Checks how a level's global number turns into its mode, its place in that mode, its selection
 * page and the names built from them, and that the number can be recovered from both the mode pair
 * and an object name.
 */
#include <gtest/gtest.h>

#include "save/keys.h"

namespace inkfall {
namespace {

// The template is named by the global level padded to three digits, the star key by the unpadded
// level within the mode: 95 gives Level/095 but M2StarLevel5, as mode 2 starts after level 90.
struct Numbering {
  int level, mode, inMode, page;
  const char* templ;
  const char* starKey;
  const char* scene;
};

TEST(LevelNumbering, ModesOffsetsTemplatesAndStarKeys) {
  const Numbering cases[] = {
      {1, 1, 1, 0, "Level/001", "M1StarLevel1", "Basic Mode"},
      {9, 1, 9, 0, "Level/009", "M1StarLevel9", "Basic Mode"},
      {10, 1, 10, 0, "Level/010", "M1StarLevel10", "Basic Mode"},
      {16, 1, 16, 1, "Level/016", "M1StarLevel16", "Basic Mode"},
      {90, 1, 90, 5, "Level/090", "M1StarLevel90", "Basic Mode"},
      {95, 2, 5, 0, "Level/095", "M2StarLevel5", "Collect Wood"},
      {100, 2, 10, 0, "Level/100", "M2StarLevel10", "Collect Wood"},
      {110, 2, 20, 1, "Level/110", "M2StarLevel20", "Collect Wood"},
      {111, 3, 1, 0, "Level/111", "M3StarLevel1", "Water Mode"},
      {130, 3, 20, 1, "Level/130", "M3StarLevel20", "Water Mode"},
      {150, 4, 20, 1, "Level/150", "M4StarLevel20", "Space Mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(levels::modeOf(c.level), c.mode);
    EXPECT_EQ(levels::levelInMode(c.level), c.inMode);
    EXPECT_EQ(levels::globalLevel(c.mode, c.inMode), c.level);
    // Pages count within the mode, 15 levels each from page 0: level 110 is 20th in mode 2, so (20
    // - 1) / 15 gives page 1.
    EXPECT_EQ(levels::pageOf(c.inMode), c.page);
    EXPECT_EQ(levels::levelTemplate(c.level), c.templ);
    EXPECT_EQ(keys::starRecord(c.mode, c.inMode), c.starKey);
    EXPECT_EQ(levels::selectionScene(c.mode), c.scene);
    EXPECT_EQ(levels::levelFromName(levels::threeDigits(c.level) + " (Clone)"), c.level);
  }
  EXPECT_EQ(levels::modeOf(151), 0) << "above 150 belongs to no mode";
}

TEST(LevelNumbering, PagesAndNames) {
  EXPECT_EQ(levels::pageOf(15), 0);
  EXPECT_EQ(levels::pageOf(16), 1);
  EXPECT_EQ(levels::lineTemplate(7), "Line/7");
  EXPECT_EQ(keys::penOwned(0), "Pen0");
  EXPECT_EQ(levels::unlockKey(3), "SceneUnlockedWM");
  EXPECT_EQ(levels::levelFromName("MainUI"), 0);
  // Two digits are too few for a level name, so the result is 0, as for a name without a number.
  EXPECT_EQ(levels::levelFromName("07"), 0);
}

}  // namespace
}  // namespace inkfall
