// The level-complete screen: the completion pass (unlock value, strokes, stars, coins and the
// star record, the next pen's meter, the rating counter) runs once per win, and the x2 reward
// pays once, through a rewarded ad with the services or at once without them.
#include "rewards/level_complete.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"
#include "play/level_proof.h"
#include "play/ui_control.h"
#include "save/keys.h"
#include "services/applovin_bridge.h"
#include "services/fakes.h"
#include "services/nimbra_bridge.h"
#include "services/service_objects.h"
#include "services/settings.h"
#include "support/harness.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;
using testing::LevelOptions;

constexpr const char* kRewardUnit = "test-reward";

// The small level with a level-complete panel on its win panel object ("WinGame", a child of
// "MainUI", so a grandchild of the level root), with labels, stars, an x2 button and three
// pen meters (pens 1-3).
class Completion {
 public:
  explicit Completion(int level, LevelOptions options = {}) : fx(withLevel(level, options)) {
    ink::Scene& s = fx.scene();
    auto label = [&](const char* name, const char* text) {
      auto* t = s.createObject(name, fx.winGame)->addComponent<ink::Text>();
      t->text = text;
      return t;
    };
    lineLabel = label("Line", "Line: 0");
    coinLabel = label("Amount", "scene text");
    star1 = s.createObject("Star 1", fx.winGame);
    star2 = s.createObject("Star 2", fx.winGame);
    star3 = s.createObject("Star 3", fx.winGame);
    ink::GameObject* x2Object = s.createObject("X2", fx.winGame);
    x2 = x2Object->addComponent<ink::Button>();
    for (int pen = 1; pen <= 3; ++pen) {
      ink::GameObject* m = s.createObject("Meter0" + std::to_string(pen), fx.winGame);
      m->setActive(false);
      meters.push_back(m);
    }
    lc = fx.winGame->addComponent<LevelComplete>();
    lc->countLine = lineLabel;
    lc->showCoin = coinLabel;
    lc->star1 = star1;
    lc->star2 = star2;
    lc->star3 = star3;
    lc->x2Button = x2;
    for (auto* m : meters) lc->pen.push_back(m);
  }

  // The level is won with `stars` after `strokes` strokes: the panel comes up.
  void win(int stars, int strokes = 2) {
    fx.run(1);
    fx.ui->setEnabled(false);  // the rating stays where the test puts it
    fx.ui->countStar = stars;
    fx.draw->countLine = strokes;
    fx.winGame->setActive(true);
    fx.run(2);
  }

  ink::Prefs& prefs() { return fx.prefs(); }
  int coins() { return prefs().getInt("Coin"); }

  LevelFixture fx;
  LevelComplete* lc = nullptr;
  ink::Text* lineLabel = nullptr;
  ink::Text* coinLabel = nullptr;
  ink::GameObject* star1 = nullptr;
  ink::GameObject* star2 = nullptr;
  ink::GameObject* star3 = nullptr;
  ink::Button* x2 = nullptr;
  std::vector<ink::GameObject*> meters;

 private:
  static LevelOptions withLevel(int level, LevelOptions o) {
    o.rootName = levels::threeDigits(level) + " Test";
    return o;
  }
};

// The bridges over fake SDKs, the ad SDK initialised.
struct Services {
  explicit Services(ink::Engine& engine) {
    ink::BuildSettings s;
    s.adSdkKey = "test-key";
    s.adInterstitialId = "test-inter";
    s.adRewardedId = kRewardUnit;
    ink::Settings::install(engine, s);
    fakes.install(engine);
    createServiceObjects(engine.scene());
  }
  void ready() {
    if (!fakes.ads->initialised) fakes.ads->finishInit();
  }
  testing::FakeAdSdk& ads() { return *fakes.ads; }
  void rewardEarnedAndClosed() {
    ads().rewarded.rewardReceived.invoke(kRewardUnit, {}, {});
    ads().rewarded.hidden.invoke(kRewardUnit, {});
  }
  void closedEarly() { ads().rewarded.hidden.invoke(kRewardUnit, {}); }
  testing::Fakes fakes;
};

TEST(CoinReward, IsWhatTheNewResultIsWorthMinusTheOldOnlyWhenBeaten) {
  struct Case {
    int stars, record, coins;
  } cases[] = {{1, 0, 50},  {2, 0, 100}, {3, 0, 200}, {2, 1, 50}, {3, 1, 150},
               {3, 2, 100}, {0, 0, 0},   {1, 1, 0},   {2, 2, 0},  {3, 3, 0},
               {1, 2, 0},   {2, 3, 0},   {3, 4, 0},   {3, 7, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(coinReward(c.stars, c.record), c.coins) << c.stars << " stars, record " << c.record;
}

// --- The completion pass ---

TEST(LevelComplete, CoinsAreOnlyPaidWhenTheStarRecordIsBeaten) {
  struct Case {
    int level;
    const char* recordKey;
    int stars;
    std::optional<int> record;  // stored before; none: never won
    const char* label;
    int paid;
    int recordAfter;  // -1: still absent
  } cases[] = {
      {5, "M1StarLevel5", 3, std::nullopt, "+200", 200, 3},
      {5, "M1StarLevel5", 1, std::nullopt, "+50", 50, 1},
      {5, "M1StarLevel5", 2, std::nullopt, "+100", 100, 2},
      {5, "M1StarLevel5", 2, 1, "+50", 50, 2},
      {5, "M1StarLevel5", 3, 1, "+150", 150, 3},
      {5, "M1StarLevel5", 3, 2, "+100", 100, 3},
      {5, "M1StarLevel5", 3, 3, "+0", 0, 3},
      {5, "M1StarLevel5", 1, 2, "+0", 0, 2},
      {5, "M1StarLevel5", 3, 5, "+0", 0, 5},  // a record above 3 beats any play
      {5, "M1StarLevel5", 0, std::nullopt, "+0", 0, -1},
      {5, "M1StarLevel5", 0, 2, "+0", 0, 2},
      {95, "M2StarLevel5", 3, std::nullopt, "+200", 200, 3},
      {91, "M2StarLevel1", 1, std::nullopt, "+50", 50, 1},
      {91, "M2StarLevel1", 3, 1, "+150", 150, 3},
      {120, "M3StarLevel10", 2, std::nullopt, "+100", 100, 2},
      {150, "M4StarLevel20", 3, 2, "+100", 100, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + ": " + std::to_string(c.stars) + " stars, record " +
                 (c.record ? std::to_string(*c.record) : "none"));
    Completion w(c.level);
    w.prefs().setInt("Coin", 1000);
    if (c.record) w.prefs().setInt(c.recordKey, *c.record);
    w.win(c.stars);
    EXPECT_EQ(w.coinLabel->text, c.label);
    EXPECT_EQ(w.coins(), 1000 + c.paid);
    EXPECT_EQ(w.prefs().getInt(c.recordKey, -1), c.recordAfter);
    EXPECT_EQ(w.lc->tempCoin, c.paid);
    EXPECT_EQ(w.lc->level, c.level);
  }
}

TEST(LevelComplete, ANotBeatenRecordKeepsTheScenesTempCoinAndALevelAbove150PaysNothing) {
  {
    Completion w(5);
    w.lc->tempCoin = 30;
    w.prefs().setInt("M1StarLevel5", 3);
    w.win(2);
    EXPECT_EQ(w.lc->tempCoin, 30);
    EXPECT_EQ(w.coinLabel->text, "+0");
  }
  {
    Completion w(151);
    w.prefs().setInt("Coin", 10);
    w.win(3);
    EXPECT_EQ(w.coinLabel->text, "scene text");
    EXPECT_EQ(w.coins(), 10);
    EXPECT_EQ(w.prefs().getInt("ShowRate"), 1) << "still counted";
  }
}

TEST(LevelComplete, ShowsTheStrokesAndTheStarsOfThisPlay) {
  for (int stars = 0; stars <= 3; ++stars) {
    SCOPED_TRACE(stars);
    Completion w(7);
    w.win(stars, 4);
    EXPECT_EQ(w.lineLabel->text, "Line: 4");
    EXPECT_EQ(w.star1->activeSelf(), stars >= 1);
    EXPECT_EQ(w.star2->activeSelf(), stars >= 2);
    EXPECT_EQ(w.star3->activeSelf(), stars >= 3);
  }
}

TEST(LevelComplete, UnlockValueWrittenForEachMode) {
  struct Case {
    int level;
    const char* key;
    std::optional<int> before;
    int after;
  } cases[] = {
      // Basic and collect wood: level + 2, only when that opens more.
      {5, "SceneUnlockedBM", std::nullopt, 7},
      {5, "SceneUnlockedBM", 4, 7},
      {5, "SceneUnlockedBM", 5, 7},  // the level the value points at opens the next ones
      {5, "SceneUnlockedBM", 6, 7},
      {5, "SceneUnlockedBM", 7, 7},
      {5, "SceneUnlockedBM", 90, 90},
      {1, "SceneUnlockedBM", 1, 3},
      {88, "SceneUnlockedBM", 88, 90},
      {89, "SceneUnlockedBM", 50, 50},
      {90, "SceneUnlockedBM", 50, 50},
      {91, "SceneUnlockedCW", 20, 93},
      {108, "SceneUnlockedCW", 120, 120},
      {109, "SceneUnlockedCW", 20, 20},
      {110, "SceneUnlockedCW", 20, 20},
      // Water and space: the global number + 2, whatever was stored; every value written is
      // above every level-in-mode, so lowering it closes nothing.
      {111, "SceneUnlockedWM", 1, 113},
      {111, "SceneUnlockedWM", std::nullopt, 113},
      {112, "SceneUnlockedWM", 130, 114},
      {128, "SceneUnlockedWM", 1, 130},
      {129, "SceneUnlockedWM", 7, 7},
      {130, "SceneUnlockedWM", 7, 7},
      {131, "SceneUnlockedSM", 1, 133},
      {148, "SceneUnlockedSM", 1, 150},
      {149, "SceneUnlockedSM", 9, 9},
      {150, "SceneUnlockedSM", 9, 9},
  };
  const char* allKeys[] = {"SceneUnlockedBM", "SceneUnlockedCW", "SceneUnlockedWM",
                           "SceneUnlockedSM"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " with " + c.key + " " +
                 (c.before ? std::to_string(*c.before) : "absent"));
    Completion w(c.level);
    if (c.before) w.prefs().setInt(c.key, *c.before);
    w.win(0);  // written whatever the stars
    EXPECT_EQ(w.prefs().getInt(c.key, 0), c.after);
    for (const char* other : allKeys)
      if (std::string(other) != c.key) EXPECT_EQ(w.prefs().getInt(other, -1), -1) << other;
  }
}

TEST(LevelComplete, TheNextPenToWinShowsItsMeter) {
  struct Case {
    std::vector<int> owned;
    int shown;  // pen whose meter shows, 0 for none
  } cases[] = {{{}, 1}, {{0}, 1}, {{0, 1}, 2}, {{1, 3}, 2}, {{1, 2}, 3}, {{1, 2, 3}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Completion w(3);
    for (int p : c.owned) w.prefs().setInt("Pen" + std::to_string(p), 1);
    ink::LogCapture log;
    w.win(3);
    for (int pen = 1; pen <= 3; ++pen)
      EXPECT_EQ(w.meters[pen - 1]->activeSelf(), pen == c.shown) << "pen " << pen;
    // The HUD stored the first pen not owned at the start; the screen logs what it reads.
    EXPECT_TRUE(log.contains("ClaimPen " + std::to_string(w.prefs().getInt("ClaimPen"))));
  }
}

// The win controller shows the panel in every frame of the firing second; the win is settled
// once all the same, and showing it again later changes nothing.
TEST(LevelComplete, ARealWinSequenceSettlesTheWinOnce) {
  LevelOptions o;
  o.boxAt = {3, -3.6f};  // resting in the goal zone from the start
  Completion w(5, o);
  w.fx.gc->winGame = w.fx.winGame;
  w.prefs().setInt("ShowRate", 2);
  ASSERT_TRUE(w.fx.h().runUntil([&] { return w.fx.winGame->activeSelf(); }, 600));
  w.fx.run(240);
  EXPECT_EQ(w.prefs().getInt("ShowRate"), 3);
  EXPECT_EQ(w.coins(), 200);
  EXPECT_EQ(w.prefs().getInt("M1StarLevel5"), 3);
  w.fx.winGame->setActive(false);
  w.fx.run(1);
  w.fx.winGame->setActive(true);
  w.fx.run(5);
  EXPECT_EQ(w.prefs().getInt("ShowRate"), 3);
  EXPECT_EQ(w.coins(), 200);
}

// --- The x2 reward ---

TEST(X2Reward, WithoutTheServicesItPaysAtOnceAndOnlyOnce) {
  Completion w(5);
  w.prefs().setInt("Coin", 40);
  w.win(2);  // pays 100
  ASSERT_EQ(w.coins(), 140);
  w.lc->WatchVideoX2Coin();
  EXPECT_EQ(w.coinLabel->text, "+200");
  EXPECT_EQ(w.coins(), 240);
  EXPECT_TRUE(w.lc->x2Paid());
  EXPECT_FALSE(w.x2->interactable);
  w.lc->WatchVideoX2Coin();
  EXPECT_EQ(w.coins(), 240);
  EXPECT_EQ(w.coinLabel->text, "+200");
}

TEST(X2Reward, WithTheServicesItPaysWhenTheRewardedAdCompletesAndOnlyOnce) {
  Completion w(5);
  Services services(w.fx.engine());
  w.win(2);
  services.ready();
  ASSERT_EQ(w.coins(), 100);
  services.ads().rewardReady = true;
  w.lc->WatchVideoX2Coin();
  EXPECT_EQ(services.ads().rewardShows.size(), 1u);
  EXPECT_EQ(w.coins(), 100) << "nothing before the ad is over";
  EXPECT_EQ(w.coinLabel->text, "+100");
  services.rewardEarnedAndClosed();
  EXPECT_EQ(w.coins(), 200);
  EXPECT_EQ(w.coinLabel->text, "+200");
  EXPECT_FALSE(w.x2->interactable);
  // Another press asks for no second ad and pays nothing.
  services.ads().rewardReady = true;
  w.lc->WatchVideoX2Coin();
  EXPECT_EQ(services.ads().rewardShows.size(), 1u);
  EXPECT_EQ(w.coins(), 200);
}

TEST(X2Reward, AnAdClosedEarlyOrNotReadyPaysNothingAndTheButtonStays) {
  Completion w(5);
  Services services(w.fx.engine());
  w.win(3);  // pays 200
  services.ready();
  services.ads().rewardReady = true;
  w.lc->WatchVideoX2Coin();
  services.closedEarly();
  EXPECT_EQ(w.coins(), 200);
  EXPECT_EQ(w.coinLabel->text, "+200");
  EXPECT_TRUE(w.x2->interactable);
  // No ad ready: refused, and nothing the SDK says afterwards pays.
  w.lc->WatchVideoX2Coin();
  services.rewardEarnedAndClosed();
  EXPECT_EQ(w.coins(), 200);
  // A later completed ad pays.
  services.ads().rewardReady = true;
  w.lc->WatchVideoX2Coin();
  services.rewardEarnedAndClosed();
  EXPECT_EQ(w.coins(), 400);
  EXPECT_EQ(w.coinLabel->text, "+400");
}

TEST(X2Reward, NothingToDoubleLeavesTheButtonDimmed) {
  Completion w(5);
  w.prefs().setInt("M1StarLevel5", 3);
  w.win(3);
  EXPECT_FALSE(w.x2->interactable);
  Completion fresh(5);
  fresh.win(3);
  EXPECT_TRUE(fresh.x2->interactable);
}

TEST(X2Reward, AnAdThatEndsAfterTheLevelIsGoneTouchesNothing) {
  Completion w(5);
  Services services(w.fx.engine());
  w.win(3);
  services.ready();
  services.ads().rewardReady = true;
  w.lc->WatchVideoX2Coin();
  ink::Handle<LevelComplete> screen(w.lc);
  w.fx.engine().openEmptyScene("Elsewhere");
  w.fx.run(1);
  ASSERT_FALSE(screen.alive());
  services.rewardEarnedAndClosed();  // must not reach the destroyed screen
  EXPECT_EQ(w.coins(), 200) << "the doubling belonged to a screen that is gone";
}

// --- The real level-complete screen of the level shell ---

TEST(LevelCompleteScreen, Level1WonWithItsSolutionPaysShowsAndDoublesThroughTheButton) {
  ink::testing::Harness h;
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(h.engine(), 1, meta, &err)) << err;
  LevelRun run(h.engine(), 1);
  ASSERT_TRUE(run.ok()) << run.error();
  run.play(meta.solution);
  while (!run.won() && run.elapsed() < 20) run.step();
  ASSERT_TRUE(run.won());
  h.run(60);
  ink::GameObject* panel = h.find("MainUI")->findChild("WinPanel");
  ASSERT_NE(panel, nullptr);
  auto* lc = panel->getComponent<LevelComplete>();
  ASSERT_NE(lc, nullptr);
  auto text = [&](const char* path) {
    return panel->findChild(path)->getComponent<ink::Text>()->text;
  };
  EXPECT_EQ(text("Card/Line"), "Line: " + std::to_string(run.strokesAtWin()));
  ASSERT_EQ(run.starsAtWin(), 3);
  EXPECT_EQ(text("Card/Coins/Amount"), "+200");
  EXPECT_EQ(h.prefs().getInt("Coin"), 200);
  EXPECT_EQ(h.prefs().getInt("M1StarLevel1"), 3);
  EXPECT_EQ(h.prefs().getInt("SceneUnlockedBM"), 3);
  EXPECT_EQ(h.prefs().getInt("ShowRate"), 1);
  for (const char* star : {"Card/Stars/Star 1", "Card/Stars/Star 2", "Card/Stars/Star 3"})
    EXPECT_TRUE(panel->findChild(star)->activeSelf()) << star;
  // The meter of the first pen not owned (pen 1) is shown, the others stay hidden.
  ink::GameObject* meters = panel->findChild("Card/Pen Meters");
  ASSERT_NE(meters, nullptr);
  ASSERT_EQ(meters->childCount(), 9u);
  for (size_t i = 0; i < meters->childCount(); ++i)
    EXPECT_EQ(meters->child(i)->activeSelf(), i == 0) << meters->child(i)->name;

  // The x2 button, pressed with the pointer: no services, so paid at once.
  ink::GameObject* x2 = panel->findChild("Card/X2");
  ink::Vec2 at = ink::layoutOf(*x2).screenCenter();
  uint64_t f = h.engine().time().frame;
  h.pressAt(f + 1, at);
  h.releaseAt(f + 3, at);
  h.run(4);
  EXPECT_EQ(text("Card/Coins/Amount"), "+400");
  EXPECT_EQ(h.prefs().getInt("Coin"), 400);
  EXPECT_FALSE(x2->getComponent<ink::Button>()->interactable);
  h.pressAt(f + 6, at);
  h.releaseAt(f + 8, at);
  h.run(5);
  EXPECT_EQ(h.prefs().getInt("Coin"), 400);
}

}  // namespace
}  // namespace inkfall
