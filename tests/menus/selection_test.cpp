// Level selection: the pager (opening page, following the finger, snapping, arrows, the page
// dots), the level buttons' locks and stars, and starting a level from a button.
#include <gtest/gtest.h>

#include <cmath>

#include "menus/level.h"
#include "menus/load_level.h"
#include "menus/menu_support.h"
#include "menus/pager.h"
#include "menus/swipe_menu.h"
#include "platform/store/prefs.h"

namespace inkfall {
namespace {

constexpr const char* kContent = "Canvas/Scroll View/Content";

class Selection : public testing::MenuTest {
 protected:
  SwipeMenu* pager() { return component<SwipeMenu>(kContent); }
  ink::Scrollbar* scrollbar() { return component<ink::Scrollbar>("Canvas/Scroll View"); }
  // Pages count from 0 here but from 1 in the object names: page 2 reads "Page 3". A missing page
  // gives -1, which matches none of the scales the tests expect.
  float pageScale(int page) {
    ink::GameObject* p = object(std::string(kContent) + "/Page " + std::to_string(page + 1));
    return p ? p->transform().localScale().x : -1;
  }
  // The page is counted from 0, while the level runs on through the whole mode and is padded to
  // two digits: button(0, 6) ends in "Page 1/Button 06" and button(1, 20) in "Page 2/Button 20".
  std::string button(int page, int levelInMode) {
    char name[16];
    std::snprintf(name, sizeof name, "Button %02d", levelInMode);
    return std::string(kContent) + "/Page " + std::to_string(page + 1) + "/" + name;
  }
};

TEST(PagerRule, WindowsAreOpenOnBothSides) {
  float distance = 0;
  std::vector<float> pos = pager::snapPositions(6, &distance);
  EXPECT_FLOAT_EQ(distance, 0.2f);
  ASSERT_EQ(pos.size(), 6u);
  EXPECT_FLOAT_EQ(pos[2], 0.4f);
  // Six pages lie 1/5 apart, and a window reaches half of that to each side without its ends. Page
  // 2 at 0.4 owns the values between 0.3 and 0.5, so 0.33 gives 2 and 0.3 gives -1.
  EXPECT_EQ(pager::windowAt(pos, distance, 0.33f), 2);
  EXPECT_EQ(pager::windowAt(pos, distance, 0.3f), -1) << "halfway between pages 1 and 2";
  EXPECT_EQ(pager::windowAt(pos, distance, 0.f), 0);
  EXPECT_EQ(pager::windowAt(pos, distance, 1.f), 5);
  EXPECT_EQ(pager::windowAt(pos, distance, 0.1f), -1);
  // A one-page strip has a single snap value and no division by zero.
  std::vector<float> one = pager::snapPositions(1, &distance);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_FLOAT_EQ(distance, 1.f);
}

TEST_F(Selection, OpensAtTheStoredPageAndGrowsIt) {
  h.prefs().setInt("SceneUnlockedBM", 90);
  h.prefs().setInt("PageNumber", 2);
  open("Basic Mode");
  EXPECT_FLOAT_EQ(scrollbar()->value(), 0.4f);
  EXPECT_EQ(pager()->pageNumber, 2);
  EXPECT_FLOAT_EQ(pager()->distance, 0.2f);
  // The scales ease over many frames, so the check waits until they have settled near 1 and 0.6.
  h.run(240);
  EXPECT_NEAR(pageScale(2), 1.f, 0.01f);
  for (int p : {0, 1, 3, 4, 5}) EXPECT_NEAR(pageScale(p), 0.6f, 0.01f) << p;
  // The page dots: the current page's cover is off, the others on.
  EXPECT_FALSE(shown("Canvas/Dots/Dot 3/Dim"));
  EXPECT_TRUE(shown("Canvas/Dots/Dot 1/Dim"));
  EXPECT_TRUE(shown("Canvas/Dots/Dot 6/Dim"));
}

TEST_F(Selection, AFingerDragFollowsAndTheReleaseSnapsToThePageItLandsIn) {
  h.prefs().setInt("PageNumber", 2);
  open("Basic Mode");
  // Six pages of 1280 reference pixels: the whole strip is 5 × 1280 pixels of travel at the
  // default 1280 × 720 screen, so dragging 448 pixels right moves the value by 0.07.
  float travel = scrollbar()->travelPixels();
  ASSERT_NEAR(travel, 6400.f, 1.f);
  uint64_t f = h.engine().time().frame;
  // The press comes at f + 1, eight moves of 56 pixels at f + 2 to f + 9, and the release at f +
  // 10. The run(9) below therefore stops with the finger still down, at 0.4 - 448 / 6400 = 0.33.
  h.pressAt(f + 1, {300, 400});
  for (int i = 1; i <= 8; ++i) h.moveAt(f + 1 + i, {300.f + 56.f * i, 400});
  h.releaseAt(f + 10, {748, 400});
  h.run(9);
  EXPECT_NEAR(scrollbar()->value(), 0.33f, 0.001f) << "the strip follows the finger";
  EXPECT_NEAR(pager()->scrollbarPos, 0.33f, 0.001f);
  h.run(1);
  EXPECT_NEAR(pager()->scrollbarPos, 0.33f, 0.001f) << "the release value stays";
  // 0.33 is still inside page 2's window, which begins above 0.3, so the strip eases back to 0.4
  // and not on to 0.2.
  h.run(300);
  EXPECT_EQ(pager()->pageNumber, 2);
  EXPECT_NEAR(scrollbar()->value(), 0.4f, 0.001f);
  EXPECT_EQ(h.prefs().getInt("load_level"), 0) << "a drag that began on a button is no press";
  EXPECT_EQ(h.scene().name(), "Basic Mode");
}

TEST_F(Selection, AReleaseExactlyHalfwayChoosesNothing) {
  h.prefs().setInt("PageNumber", 2);
  // The 120 frames let the opening animation finish before the scales are copied, since a page
  // still easing would differ from its copy later.
  open("Basic Mode", 120);
  float before[6];
  for (int p = 0; p < 6; ++p) before[p] = pageScale(p);
  // Both values are set because the pager chooses a page from scrollbarPos, while the scrollbar
  // holds where the strip stands.
  pager()->scrollbarPos = 0.3f;
  scrollbar()->setValue(0.3f);
  h.run(60);
  EXPECT_FLOAT_EQ(scrollbar()->value(), 0.3f);
  EXPECT_EQ(pager()->pageNumber, 2);
  for (int p = 0; p < 6; ++p) EXPECT_FLOAT_EQ(pageScale(p), before[p]) << p;
}

TEST_F(Selection, ArrowsPageWithinTheStrip) {
  open("Basic Mode");
  SwipeMenu* m = pager();
  m->BackPage();
  EXPECT_EQ(m->pageNumber, 0);
  EXPECT_FALSE(m->useButton) << "BackPage on the first page changes nothing";
  click("Canvas/Next");
  EXPECT_EQ(m->pageNumber, 1);
  EXPECT_TRUE(m->useButton);
  h.run(120);
  EXPECT_NEAR(scrollbar()->value(), 0.2f, 0.001f);
  EXPECT_NEAR(pageScale(1), 1.f, 0.01f);
  EXPECT_FALSE(shown("Canvas/Dots/Dot 2/Dim"));
  EXPECT_TRUE(shown("Canvas/Dots/Dot 1/Dim"));
  // Only pages within one page of the view are drawn.
  EXPECT_TRUE(shown(std::string(kContent) + "/Page 2"));
  EXPECT_FALSE(shown(std::string(kContent) + "/Page 1"));
  EXPECT_FALSE(shown(std::string(kContent) + "/Page 3"));
  scrollbar()->setValue(0.3f);  // halfway between pages 2 and 3, as in a drag
  // The arrow press left useButton set, so it is cleared here for scrollbarPos to count as it does
  // after a drag.
  pager()->useButton = false;
  pager()->scrollbarPos = 0.3f;
  h.run(1);
  EXPECT_TRUE(shown(std::string(kContent) + "/Page 2"));
  EXPECT_TRUE(shown(std::string(kContent) + "/Page 3"));
  EXPECT_FALSE(shown(std::string(kContent) + "/Page 4"));
  m->BackPage();
  h.run(120);
  // Ten presses are more than the strip has steps, so the later ones meet the last page and must
  // leave the number at 5.
  for (int i = 0; i < 10; ++i) m->NextPage();
  EXPECT_EQ(m->pageNumber, 5) << "NextPage on the last page changes nothing";
  h.run(200);
  EXPECT_NEAR(scrollbar()->value(), 1.f, 0.001f);
}

TEST_F(Selection, ATwoPageModeOpensAtItsFirstPageWhenThePageIsFromAnotherMode) {
  struct Case {
    int stored;
    int page;
  };
  // "PageNumber" is shared by the modes, so a value stored by a longer one can lie outside this
  // one. With two pages, 0 and 1 are kept, while 2, 5 and -3 fall back to page 0.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{5, 0}, Case{-3, 0}}) {
    SCOPED_TRACE(c.stored);
    h.prefs().setInt("PageNumber", c.stored);
    open("Water Mode", 3);
    EXPECT_EQ(pager()->pageNumber, c.page);
    // Two pages have the snap values 0 and 1, so here the scrollbar value equals the page number.
    EXPECT_FLOAT_EQ(scrollbar()->value(), float(c.page));
    EXPECT_EQ(pager()->maxPage, 2);
    pager()->NextPage();
    pager()->NextPage();
    EXPECT_EQ(pager()->pageNumber, 1);
    h.run(5);
  }
  EXPECT_EQ(SwipeMenu::openingPage(4, 6), 4);
  // The index 6 is one past the last of six pages, the first value that is refused.
  EXPECT_EQ(SwipeMenu::openingPage(6, 6), 0);
}

TEST_F(Selection, ButtonsShowLocksNumbersAndStars) {
  h.prefs().setInt("SceneUnlockedWM", 5);
  h.prefs().setInt("M3StarLevel1", 3);
  h.prefs().setInt("M3StarLevel2", 2);
  h.prefs().setInt("M3StarLevel3", 1);
  h.prefs().setInt("M3StarLevel6", 3);  // a record on a locked level still shows its stars
  h.prefs().setInt("M1StarLevel4", 3);  // another mode's record is not this button's
  open("Water Mode");
  struct Case {
    int level;
    bool locked;
    int stars;
  };
  for (Case c : {Case{1, false, 3}, Case{2, false, 2}, Case{3, false, 1}, Case{4, false, 0},
                 Case{5, false, 0}, Case{6, true, 3}, Case{20, true, 0}}) {
    SCOPED_TRACE(c.level);
    // A page holds 15 buttons, so level 6 gives 5 / 15 = 0 and level 20 gives 19 / 15 = 1, the
    // second page.
    std::string b = button((c.level - 1) / 15, c.level);
    EXPECT_EQ(on(b + "/Lock"), c.locked);
    EXPECT_EQ(label(b + "/Number"), c.locked ? "" : std::to_string(c.level));
    EXPECT_EQ(component<Level>(b)->level, c.level);
    EXPECT_EQ(component<Level>(b)->mode, 3);
    int stars = 0;
    // Each visible star adds 1, so the sum is the number of stars shown.
    for (int s = 1; s <= 3; ++s) stars += on(b + "/Stars/Star " + std::to_string(s));
    EXPECT_EQ(stars, c.stars);
  }
}

TEST_F(Selection, ALockedButtonIgnoresThePress) {
  h.prefs().setInt("SceneUnlockedWM", 5);
  open("Water Mode");
  // The handler is called directly as well as through a click, so the lock has to hold in
  // LoadScene itself and not just in the button.
  component<Level>(button(0, 6))->LoadScene();
  click(button(0, 6));
  h.run(3);
  EXPECT_EQ(h.prefs().getInt("load_level"), 0);
  EXPECT_EQ(h.scene().name(), "Water Mode");
}

TEST_F(Selection, WaterLevelFourStartsLevel114) {
  h.prefs().setInt("SceneUnlockedWM", 4);
  open("Water Mode");
  click(button(0, 4));
  // The button's own level is 4, but "load_level" holds the number across modes, which for this
  // mode is 110 higher.
  EXPECT_EQ(h.prefs().getInt("load_level"), 114);
  ASSERT_TRUE(runUntilScene("Play"));
  h.run(1);
  auto loaders = h.scene().findComponents<LoadLevel>();
  ASSERT_EQ(loaders.size(), 1u);
  // The loader built the level from the template "Level/114".
  EXPECT_TRUE(loaders[0]->error().empty()) << loaders[0]->error();
  bool built = false;
  // rfind with start position 0 can match just at the front, so this asks whether the root's name
  // begins with "114".
  for (auto& root : h.scene().roots()) built = built || root->name.rfind("114", 0) == 0;
  EXPECT_TRUE(built);
}

TEST_F(Selection, ButtonNamesCarryTheNumberAtIndexSeven) {
  EXPECT_EQ(Level::numberInName("Button 07"), 7);
  EXPECT_EQ(Level::numberInName("Button 90"), 90);
  EXPECT_EQ(Level::numberInName("Button 5x"), 5);
  // "Button" ends before index 7 and "Level 1" is exactly seven characters long, so neither has a
  // digit to read there and both give 0.
  EXPECT_EQ(Level::numberInName("Button"), 0);
  EXPECT_EQ(Level::numberInName("Level 1"), 0);
  // Every button of every selection scene is named so.
  struct Mode {
    const char* scene;
    int pages;
  };
  for (Mode m : {Mode{"Basic Mode", 6}, Mode{"Collect Wood", 2}, Mode{"Water Mode", 2},
                 Mode{"Space Mode", 2}}) {
    SCOPED_TRACE(m.scene);
    open(m.scene, 1);
    EXPECT_EQ(pager()->maxPage, m.pages);
    EXPECT_EQ(object(kContent)->childCount(), size_t(m.pages));
    // With 15 buttons a page this runs to 90 for six pages and to 30 for two. The page index
    // changes after each fifteenth: n = 15 gives 0 and n = 16 gives 1.
    for (int n = 1; n <= m.pages * 15; ++n) {
      Level* l = component<Level>(button((n - 1) / 15, n));
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->level, n);
    }
  }
}

TEST_F(Selection, TheHomeButtonGoesHome) {
  open("Space Mode");
  click("Canvas/Top/Home");
  EXPECT_TRUE(runUntilScene("Home"));
}

}  // namespace
}  // namespace inkfall
