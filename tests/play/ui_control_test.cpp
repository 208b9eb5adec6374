// The level HUD: star bands, the two numbers it shows, the star images, the level number, the
// pen to claim, the hint and the hand prompt.
#include "play/ui_control.h"

#include <gtest/gtest.h>

#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;
using testing::LevelOptions;

LevelOptions withStars(std::vector<int> setupStar) {
  LevelOptions o;
  o.setupStar = std::move(setupStar);
  return o;
}

struct Band {
  int strokes;
  int stars;
  const char* limit;
};

// Raises the count one stroke at a time (as the drawing controller does, one frame apart) and
// checks rating, limit, count and star images after each.
void walkBands(LevelFixture& fx, const std::vector<Band>& bands) {
  fx.run(1);
  for (const Band& b : bands) {
    SCOPED_TRACE(std::to_string(b.strokes) + " strokes");
    fx.ui->tempCount = b.strokes;
    fx.run(1);
    EXPECT_EQ(fx.ui->countStar, b.stars);
    EXPECT_EQ(fx.showDuocVeLabel->text, b.limit);
    EXPECT_EQ(fx.countLineLabel->text, std::to_string(b.strokes));
    EXPECT_EQ(fx.star3->activeSelf(), b.stars >= 3);
    EXPECT_EQ(fx.star2->activeSelf(), b.stars >= 2);
    EXPECT_EQ(fx.star1->activeSelf(), b.stars >= 1);
  }
}

TEST(UIControl, StarBandsWithNoAllowances) {
  LevelFixture fx(withStars({0, 0, 0}));
  walkBands(fx, {{0, 3, "0"}, {1, 2, "1"}, {2, 1, "2"}, {3, 0, ""}, {4, 0, ""}, {9, 0, ""}});
}

TEST(UIControl, StarBandsChangeExactlyAtTwoFourAndSeven) {
  LevelFixture fx(withStars({2, 1, 1}));
  walkBands(fx, {{0, 3, "1"},
                 {1, 3, "1"},
                 {2, 2, "3"},
                 {3, 2, "3"},
                 {4, 1, "6"},
                 {5, 1, "6"},
                 {6, 1, "6"},
                 {7, 0, ""},
                 {8, 0, ""}});
}

TEST(UIControl, StartShowsTheThreeStarAllowanceAndTheCount) {
  LevelFixture fx(withStars({3, 2, 4}));
  fx.run(1);
  EXPECT_EQ(fx.ui->countStar, 3);
  EXPECT_EQ(fx.showDuocVeLabel->text, "4");
  EXPECT_EQ(fx.countLineLabel->text, "0");
}

// The rating moves only when the count equals the next threshold: a count that jumps past it
// (no drawing controller does that) leaves the rating where it was.
TEST(UIControl, CountJumpingPastAThresholdKeepsTheRating) {
  LevelFixture fx(withStars({2, 1, 1}));
  fx.run(1);
  fx.ui->tempCount = 5;
  fx.run(1);
  EXPECT_EQ(fx.ui->countStar, 3);
  EXPECT_EQ(fx.countLineLabel->text, "5");
  EXPECT_EQ(fx.showDuocVeLabel->text, "1");
}

TEST(UIControl, StrokesDrawnLowerTheRating) {
  LevelOptions o = withStars({0, 0, 0});
  LevelFixture fx(o);
  fx.pressAt(3, {0, 1});
  fx.releaseAt(4, {0, 1});
  fx.pressAt(6, {-1, 1});
  fx.releaseAt(7, {-1, 1});
  fx.run(9);
  EXPECT_EQ(fx.ui->tempCount, 2);
  EXPECT_EQ(fx.ui->countStar, 1);
  EXPECT_EQ(fx.countLineLabel->text, "2");
  EXPECT_FALSE(fx.star3->activeSelf());
  EXPECT_FALSE(fx.star2->activeSelf());
  EXPECT_TRUE(fx.star1->activeSelf());
}

TEST(UIControl, LevelNumberFromTheRootName) {
  struct Case {
    const char* root;
    int level;
  };
  for (Case c : {Case{"007", 7}, Case{"095 Truck", 95}, Case{"150", 150}}) {
    LevelOptions o;
    o.rootName = c.root;
    LevelFixture fx(o);
    fx.run(1);
    EXPECT_EQ(fx.ui->level, c.level) << c.root;
  }
}

TEST(UIControl, ShowLevelNumberWritesTheLevelInMode) {
  struct Case {
    int level;
    const char* label;
  };
  for (Case c : {Case{12, "Level 12"}, Case{90, "Level 90"}, Case{91, "Level 1"},
                 Case{95, "Level 5"}, Case{150, "Level 20"}, Case{151, "unchanged"}}) {
    SCOPED_TRACE(c.level);
    LevelFixture fx;
    auto* text = fx.scene().createObject("ShowLevelNumber", fx.mainUI)->addComponent<ink::Text>();
    text->text = "unchanged";
    fx.run(1);
    fx.ui->level = c.level;
    fx.ui->ShowLevelNumber();
    EXPECT_EQ(text->text, c.label);
  }
}

TEST(UIControl, CarIsTheRightOneWhenBothExist) {
  struct Case {
    bool left, right;
    const char* car;
  };
  for (Case c : {Case{true, true, "CarRight"}, Case{true, false, "CarLeft"},
                 Case{false, true, "CarRight"}, Case{false, false, ""}}) {
    LevelFixture fx;
    if (c.left) fx.scene().createObject("CarLeft", fx.root);
    if (c.right) fx.scene().createObject("CarRight", fx.root);
    fx.run(1);
    EXPECT_EQ(fx.ui->car ? fx.ui->car->name : "", c.car);
  }
}

TEST(UIControl, HintIsHiddenAtStart) {
  LevelFixture fx;
  auto* hint = fx.scene().createObject("Hint", fx.root);
  fx.run(1);
  EXPECT_EQ(fx.ui->hint.get(), hint);
  EXPECT_FALSE(hint->activeSelf());
}

TEST(UIControl, ClaimPenIsTheFirstPenNotOwnedAmongTheFirstSix) {
  struct Case {
    std::vector<int> owned;
    int claimPen;  // stored before: 7
  };
  for (const Case& c : {Case{{}, 0}, Case{{0, 1}, 2}, Case{{0, 1, 2, 3, 4}, 5}, Case{{0, 2, 3}, 1},
                        Case{{0, 1, 2, 3, 4, 5}, 7}, Case{{0, 1, 2, 3, 4, 5, 6}, 7}}) {
    LevelFixture fx;
    fx.prefs().setInt("ClaimPen", 7);
    for (int p : c.owned) fx.prefs().setInt("Pen" + std::to_string(p), 1);
    fx.run(1);
    EXPECT_EQ(fx.prefs().getInt("ClaimPen"), c.claimPen) << c.owned.size() << " owned";
  }
}

TEST(UIControl, HandPromptEveryRateSecondsUntilShowed) {
  LevelFixture fx;
  fx.run(1);
  fx.ui->rate = 10;
  double start = fx.ui->timeLine;
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.hand->activeSelf(); }, 1000));
  double shownAt = fx.clock();
  EXPECT_GT(shownAt, start + 10);
  EXPECT_LE(shownAt, start + 10 + 1.5 / 60) << "the first frame after 10 seconds";

  fx.hand->setActive(false);
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.hand->activeSelf(); }, 1000));
  EXPECT_NEAR(fx.clock() - shownAt, 10, 1.5 / 60);

  fx.hand->setActive(false);
  fx.ui->showed = true;
  fx.run(1300);
  EXPECT_FALSE(fx.hand->activeSelf());
}

TEST(UIControl, HandPromptStaysHiddenWhileAStrokeIsDrawnAndAfterTheWin) {
  LevelFixture fx;
  fx.run(1);
  fx.ui->rate = 1;
  // A stroke held for three seconds: the prompt never shows over it.
  uint64_t f = fx.frame() + 1;
  fx.pressAt(f, {-1, 1});
  for (int i = 1; i <= 180; ++i) fx.moveAt(f + i, {-1 + 0.01f * float(i), 1});
  fx.releaseAt(f + 181, {0.8f, 1});
  for (int i = 0; i < 181; ++i) {
    fx.run(1);
    ASSERT_FALSE(fx.hand->activeSelf()) << "frame " << i << " of the stroke";
  }
  // Idle again: the prompt is back one `rate` after the finger lifted, not at once.
  fx.run(1);
  ASSERT_TRUE(fx.draw->line.empty());
  double lifted = fx.clock();
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.hand->activeSelf(); }, 200));
  EXPECT_NEAR(fx.clock() - lifted, 1, 3.0 / 60);

  // A won level: hidden from the countdown on, through the win panel.
  LevelOptions o;
  o.boxAt = {3, -3.6f};  // resting in the goal zone
  LevelFixture won(o);
  won.run(1);
  won.ui->rate = 0.5f;
  won.hand->setActive(true);
  ASSERT_TRUE(won.h().runUntil([&] { return won.target->beginCountTime; }, 30));
  won.run(1);
  EXPECT_FALSE(won.hand->activeSelf());
  ASSERT_TRUE(won.h().runUntil([&] { return won.winGame->activeSelf(); }, 600));
  for (int i = 0; i < 300; ++i) {
    won.run(1);
    ASSERT_FALSE(won.hand->activeSelf()) << i << " frames after the win panel";
  }
}

}  // namespace
}  // namespace inkfall
