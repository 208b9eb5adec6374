// The pen shop as the game ships it: the ten pages and their snap values, the page that a value
// exactly halfway between two pages does not choose, the prices the label shows page by page,
// buying (enough coins, too few, a store that cannot save), selecting, the way in from the home
// screen; and a player's whole road: coins from a win, a pen bought and used for the next stroke
// with the cursor showing it, and a free pen claimed from a full meter.
#include "menus/pen_shop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "drawing/draw_line.h"
#include "drawing/pen_look.h"
#include "drawing/pen_sprite.h"
#include "menus/menu_support.h"
#include "platform/core/input.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui_keys.h"
#include "play/level_proof.h"
#include "play/ui_control.h"
#include "rewards/load_pen_claim.h"

namespace inkfall {
namespace {

constexpr const char* kStrip = "Canvas/Pens/Strip";
constexpr const char* kUnlock = "Canvas/Status/Unlock";
constexpr const char* kSelect = "Canvas/Status/Select";
constexpr const char* kSelected = "Canvas/Status/Selected";
constexpr const char* kPrice = "Canvas/Status/Unlock/Price";
constexpr const char* kNote = "Canvas/Status/Note";

class PenShopTest : public testing::MenuTest {
 protected:
  void openShop(int coins = 0) {
    h.prefs().setInt("Coin", coins);
    open("Pen Shop");
    shop = component<PenShop>(kStrip);
  }
  // The arrows, as a player presses them, until pen `pen` is the current one; then the strip
  // comes to rest on its page.
  void goTo(int pen) {
    while (shop->penNumber < pen) shop->NextPage();
    while (shop->penNumber > pen) shop->BackPage();
    ink::Scrollbar* bar = component<ink::Scrollbar>("Canvas/Pens");
    ASSERT_TRUE(
        h.runUntil([&] { return std::abs(bar->value() - shop->pos[size_t(pen)]) < 1e-3f; }, 300));
  }
  // Which of the three status objects shows: "unlock", "select" or "selected".
  std::string status() {
    std::string s;
    if (on(kUnlock)) s += "unlock";
    if (on(kSelect)) s += "select";
    if (on(kSelected)) s += "selected";
    return s;
  }
  void tap(ink::Key key) {
    h.engine().input().keyDown(key);
    h.run(1);
    h.engine().input().keyUp(key);
    h.run(1);
  }
  PenShop* shop = nullptr;
};

TEST_F(PenShopTest, TenPagesAreANinthApartAndAValueHalfwayBetweenTwoChoosesNeither) {
  openShop();
  ASSERT_EQ(shop->pos.size(), 10u);
  EXPECT_FLOAT_EQ(shop->distance, 1.f / 9);
  for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(shop->pos[i], float(i) / 9, 1e-6) << i;
  EXPECT_FLOAT_EQ(shop->pos[9], 1);

  // Halfway between pages 3 and 4: no page eases, the current pen stays what it was.
  const float halfway = shop->pos[3] + shop->distance / 2;
  ASSERT_EQ(pager::windowAt(shop->pos, shop->distance, halfway), -1);
  ink::Scrollbar* bar = component<ink::Scrollbar>("Canvas/Pens");
  shop->penNumber = 6;
  shop->scrollbarPos = halfway;
  bar->setValue(0.8f);
  h.run(30);
  EXPECT_EQ(shop->penNumber, 6);
  EXPECT_FLOAT_EQ(bar->value(), 0.8f);

  // Just past halfway the finger's release chooses page 4 and the strip eases to it.
  shop->scrollbarPos = halfway + 0.001f;
  h.run(200);
  EXPECT_EQ(shop->penNumber, 4);
  EXPECT_NEAR(bar->value(), shop->pos[4], 1e-3);
  EXPECT_NEAR(object(std::string(kStrip) + "/Pen 4")->transform().localScale().x, 1, 1e-3);
  EXPECT_NEAR(object(std::string(kStrip) + "/Pen 5")->transform().localScale().x, 0.6, 1e-3);
}

TEST_F(PenShopTest, ThePriceLabelFollowsThePageAndEveryPageShowsItsStatus) {
  openShop();
  const char* prices[] = {"3000", "3000", "3000",  "3000", "3000",
                          "3000", "5000", "10000", "5000", "10000"};
  for (int pen = 0; pen <= 9; ++pen) {
    goTo(pen);
    EXPECT_EQ(label(kPrice), prices[pen]) << "pen " << pen;
  }
  goTo(3);
  EXPECT_EQ(label(kPrice), "3000") << "back from pen 9";
  goTo(0);
  EXPECT_EQ(status(), "selected") << "pen 0 is owned from the first start";

  // Each page's badge: its price until owned, then "Owned" or "Selected".
  const std::string page = std::string(kStrip) + "/Pen ";
  EXPECT_EQ(label(page + "0/Badge/Status"), "Selected");
  EXPECT_FALSE(on(page + "0/Badge/Price"));
  EXPECT_EQ(label(page + "1/Badge/Price/Amount"), "3000");
  h.prefs().setInt("Pen8", 1);
  goTo(8);
  EXPECT_EQ(label(page + "8/Badge/Status"), "Owned");
  EXPECT_FALSE(on(page + "8/Badge/Price"));
  EXPECT_TRUE(on(page + "9/Badge/Price"));
  EXPECT_FALSE(on(page + "9/Badge/Status"));
  EXPECT_EQ(label(page + "9/Badge/Price/Amount"), "10000");
  EXPECT_EQ(label(page + "7/Badge/Price/Amount"), "10000");
  EXPECT_EQ(label(page + "6/Badge/Price/Amount"), "5000");
  // Pages far from the one in view are not drawn.
  EXPECT_FALSE(on(page + "0"));
  EXPECT_TRUE(on(page + "6"));
}

TEST_F(PenShopTest, BuyingPenSevenTakesTenThousandAndLeavesTheSelectedPen) {
  openShop(12345);
  h.prefs().setInt("PenLoad", 70);
  goTo(7);
  EXPECT_EQ(status(), "unlock");
  click(kUnlock);
  h.run(1);
  EXPECT_EQ(h.prefs().getInt("Coin"), 2345);
  EXPECT_EQ(h.prefs().getInt("Pen7"), 1);
  EXPECT_EQ(h.prefs().getInt("PenLoad"), 0) << "the meter starts again from empty";
  EXPECT_EQ(h.prefs().getInt("Pen"), 0) << "bought, not selected";
  EXPECT_EQ(status(), "select");
  EXPECT_EQ(label("Canvas/Top/Coins/Count"), "2345");

  click(kSelect);
  h.run(1);
  EXPECT_EQ(h.prefs().getInt("Pen"), 7);
  EXPECT_EQ(status(), "selected");
  goTo(0);
  EXPECT_EQ(status(), "select");
}

TEST_F(PenShopTest, WithTooFewCoinsTheUnlockButtonSaysHowManyAreMissingAndDoesNothing) {
  openShop(9999);
  goTo(7);
  EXPECT_EQ(label(kNote), "1 more coin needed");
  EXPECT_FALSE(component<ink::Button>(kUnlock)->interactable);
  shop->UnlockPen();  // even when called directly
  h.run(1);
  EXPECT_EQ(h.prefs().getInt("Coin"), 9999);
  EXPECT_EQ(h.prefs().getInt("Pen7"), 0);
  EXPECT_EQ(status(), "unlock");
  // A tap on the dimmed button: it shakes and the refusal sounds.
  ink::GameObject* unlock = object(kUnlock);
  const ink::Vec2 at = ink::layoutOf(*unlock).screenCenter();
  const uint64_t f = h.engine().time().frame;
  h.pressAt(f + 1, at);
  h.releaseAt(f + 3, at);
  h.run(6);
  EXPECT_TRUE(component<ink::AudioSource>("Audio/Effects/No")->isPlaying());
  EXPECT_NE(unlock->transform().localPosition().x, 0);
  h.run(30);
  EXPECT_EQ(unlock->transform().localPosition().x, 0) << "back in its place";
  EXPECT_EQ(h.prefs().getInt("Coin"), 9999);

  goTo(8);
  EXPECT_TRUE(component<ink::Button>(kUnlock)->interactable);
  EXPECT_EQ(label(kNote), "");
  goTo(9);
  EXPECT_EQ(label(kNote), "1 more coin needed") << "a coin short of 10000 again";
}

TEST_F(PenShopTest, APurchaseTheStoreCannotSaveSpendsNothingAndSaysSo) {
  openShop(5000);
  goTo(2);
  h.prefs().setStatementHookForTests([] { return false; });
  click(kUnlock);
  h.run(1);
  EXPECT_EQ(h.prefs().getInt("Coin"), 5000);
  EXPECT_EQ(h.prefs().getInt("Pen2"), 0);
  EXPECT_EQ(status(), "unlock");
  EXPECT_EQ(label(kNote), "Could not save. No coins spent, try again");

  h.prefs().setStatementHookForTests(nullptr);
  h.run(int(PenShop::kFailureNoteSeconds * 60) + 5);
  EXPECT_EQ(label(kNote), "") << "the failure note goes after a while";
  click(kUnlock);
  h.run(1);
  EXPECT_EQ(h.prefs().getInt("Coin"), 2000);
  EXPECT_EQ(h.prefs().getInt("Pen2"), 1);
}

TEST_F(PenShopTest, TheHomeScreensPensButtonOpensTheShopAndItsHomeButtonGoesBack) {
  open("Home");
  click("Canvas/Pens");
  ASSERT_TRUE(runUntilScene("Pen Shop"));
  h.run(2);
  click("Canvas/Top/Home");
  EXPECT_TRUE(runUntilScene("Home"));
}

TEST_F(PenShopTest, TheKeyboardPagesWithTheArrowButtonAndEscapeGoesHome) {
  openShop();
  ink::KeyboardFocus& focus = ink::KeyboardFocus::of(h.engine());
  ASSERT_NE(focus.focused(), nullptr);
  EXPECT_EQ(focus.focused()->gameObject().name, "Next") << "pen 0 is in use: no buy or use";
  tap(ink::Key::Enter);
  EXPECT_EQ(shop->penNumber, 1);
  tap(ink::Key::Escape);
  EXPECT_TRUE(runUntilScene("Home"));
}

// A new player's road with pens, in the game's own scenes and level 1.
TEST_F(PenShopTest, EarnBuyDrawWithItAndClaimTheNextPenForFree) {
  open("Home");  // the first start: pen 0 owned and selected
  h.prefs().setInt("Coin", 2800);

  // Level 1 won with 3 stars pays 200: 3000 coins.
  {
    LevelMeta meta;
    std::string err;
    ASSERT_TRUE(readLevelMeta(h.engine(), 1, meta, &err)) << err;
    LevelRun run(h.engine(), 1);
    ASSERT_TRUE(run.ok()) << run.error();
    run.play(meta.solution);
    while (!run.won() && run.elapsed() < 20) run.step();
    ASSERT_TRUE(run.won());
    ASSERT_EQ(run.starsAtWin(), 3);
    h.run(10);
  }
  EXPECT_EQ(h.prefs().getInt("Coin"), 3000);

  // The shop: pen 3 for all of it, then used.
  open("Pen Shop");
  shop = component<PenShop>(kStrip);
  goTo(3);
  click(kUnlock);
  h.run(1);
  click(kSelect);
  h.run(1);
  EXPECT_EQ(h.prefs().getInt("Coin"), 0);
  EXPECT_EQ(h.prefs().getInt("Pen"), 3);

  // The next stroke is drawn with pen 3's template and the cursor shows pen 3.
  h.prefs().setInt("PenLoad", 90);
  LevelRun run(h.engine(), 2);
  ASSERT_TRUE(run.ok()) << run.error();
  h.run(2);
  auto* drawLine = h.scene().findComponent<DrawLine>("Draw Line");
  ASSERT_NE(drawLine, nullptr);
  EXPECT_EQ(drawLine->linePrefab->resourcePath(), "Line/3");
  auto* hudPen = h.find("MainUI")->findChild("Top/Lines/Pen Icon")->getComponent<PenIcon>();
  ASSERT_TRUE(hudPen && hudPen->linePrefab);
  EXPECT_EQ(hudPen->linePrefab->resourcePath(), "Line/3") << "the HUD shows the pen in use";
  ink::GameObject* cursor = h.find("PenSprite");
  ASSERT_NE(cursor, nullptr);
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(h.engine(), 2, meta, &err)) << err;
  run.play(meta.solution);
  bool sawCursor = false, sawStroke = false;
  while (!run.won() && run.elapsed() < 20) {
    run.step();
    if (Line* stroke = drawLine->line.get()) {
      sawStroke = true;
      EXPECT_EQ(stroke->gameObject().name, "Line Candy");
      sawCursor = sawCursor || cursor->getComponent<PenSprite>()->penSprite->activeSelf();
    }
  }
  ASSERT_TRUE(run.won());
  EXPECT_TRUE(sawStroke);
  EXPECT_TRUE(sawCursor);
  EXPECT_EQ(cursor->getComponent<PenSprite>()->penSprite.get(), cursor->child(3));

  // The win shows the meter of pen 1 (the first not owned); 90 and this win's fill offer it.
  ink::GameObject* meterObject = h.find("MainUI")->findChild("WinPanel/Card/Pen Meters/Meter01");
  ASSERT_NE(meterObject, nullptr);
  ASSERT_TRUE(h.runUntil([&] { return meterObject->findChild("Claim")->activeSelf(); }, 400))
      << "the claim is offered";
  EXPECT_GE(h.prefs().getInt("PenLoad"), 100);
  ink::GameObject* button = meterObject->findChild("Claim/Button");
  h.run(1);
  ink::Button* focused = ink::KeyboardFocus::of(h.engine()).focused();
  EXPECT_TRUE(focused && &focused->gameObject() == button) << "Enter would claim it";
  h.run(40);  // the reward has come up
  const ink::Vec2 at = ink::layoutOf(*button).screenCenter();
  const uint64_t f = h.engine().time().frame;
  h.pressAt(f + 1, at);
  h.releaseAt(f + 3, at);
  h.run(5);
  EXPECT_EQ(h.prefs().getInt("Pen1"), 1);
  EXPECT_EQ(h.prefs().getInt("Pen"), 1) << "a claimed pen is selected";
  EXPECT_EQ(h.prefs().getInt("PenLoad"), 0);
  EXPECT_EQ(h.find("MainUI")->findChild("WinPanel/Card/Pen Meters/Meter01"), nullptr);
}

}  // namespace
}  // namespace inkfall
