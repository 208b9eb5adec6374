// The ways out of a level and the HUD's other button operations: next level, restart, home,
// level selection and its page, the hint (with and without the services), the drawing pause,
// the level-start event, and the HUD buttons of the level shell bound to them.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui_controls.h"
#include "play/level_proof.h"
#include "play/rewarded_button.h"
#include "play/ui_control.h"
#include "save/keys.h"
#include "services/ads_applovin_manager.h"
#include "services/applovin_bridge.h"
#include "services/fakes.h"
#include "services/local_ads.h"
#include "services/nimbra_bridge.h"
#include "services/sdks.h"
#include "services/service_objects.h"
#include "services/settings.h"
#include "support/harness.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;
using testing::LevelOptions;

constexpr const char* kInterUnit = "test-inter";
constexpr const char* kRewardUnit = "test-reward";

// The two bridges over fake SDKs, in the engine's surviving scene, with the ad SDK initialised.
struct Services {
  explicit Services(ink::Engine& engine) {
    ink::BuildSettings s;
    s.adSdkKey = "test-key";
    s.adInterstitialId = kInterUnit;
    s.adRewardedId = kRewardUnit;
    ink::Settings::install(engine, s);
    fakes.install(engine);
    createServiceObjects(engine.scene());
  }
  // Call once the managers have started (after the first frame).
  void ready() {
    if (!fakes.ads->initialised) fakes.ads->finishInit();
  }
  std::vector<std::string> events() const { return fakes.analytics->events(); }
  size_t count(const std::string& event) const {
    size_t n = 0;
    for (auto& e : events()) n += e == event;
    return n;
  }
  testing::FakeAdSdk& ads() { return *fakes.ads; }
  void rewardEarnedAndClosed() {
    ads().rewarded.rewardReceived.invoke(kRewardUnit, {}, {});
    ads().rewarded.hidden.invoke(kRewardUnit, {});
  }
  void closedEarly() { ads().rewarded.hidden.invoke(kRewardUnit, {}); }

  testing::Fakes fakes;
};

// The game's scenes by name and build index, with no content: tests look at which one loads.
void sceneTable(ink::Engine& engine) {
  engine.setSceneTable({{"Start", 0, ""},
                        {"Home", 1, ""},
                        {"Play", 2, ""},
                        {"Basic Mode", 3, ""},
                        {"Collect Wood", 4, ""},
                        {"Water Mode", 5, ""},
                        {"Space Mode", 6, ""}});
}

// Records every scene switch: its name and the game clock when it happened.
struct SceneLoads {
  explicit SceneLoads(ink::Engine& engine) : engine_(engine) {
    engine.onSceneLoaded = [this](ink::Scene& s) {
      names.push_back(s.name());
      at.push_back(engine_.time().clock);
    };
  }
  ~SceneLoads() { engine_.onSceneLoaded = nullptr; }
  SceneLoads(const SceneLoads&) = delete;
  SceneLoads& operator=(const SceneLoads&) = delete;
  std::string last() const { return names.empty() ? "" : names.back(); }
  ink::Engine& engine_;
  std::vector<std::string> names;
  std::vector<double> at;
};

LevelOptions atLevel(int level) {
  LevelOptions o;
  o.rootName = levels::threeDigits(level);
  o.withEveryLevelFile = true;
  return o;
}

// --- Level-start event ---

TEST(LevelStartEvent, NamesTheModeAndTheLevelInMode) {
  struct Case {
    int level;
    const char* event;
  } cases[] = {{1, "Playing_mode_1_level_1"},   {90, "Playing_mode_1_level_90"},
               {91, "Playing_mode_2_level_1"},  {95, "Playing_mode_2_level_5"},
               {111, "Playing_mode_3_level_1"}, {150, "Playing_mode_4_level_20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LevelFixture fx(atLevel(c.level));
    Services services(fx.engine());
    fx.run(2);
    ASSERT_EQ(services.count(c.event), 1u);
    size_t levelEvents = 0;
    for (auto& e : services.events()) levelEvents += e.rfind("Playing_mode_", 0) == 0;
    EXPECT_EQ(levelEvents, 1u) << "sent once, at the start";
  }
}

TEST(LevelStartEvent, WithoutTheServicesNothingIsSentAndTheLevelStarts) {
  LevelFixture fx(atLevel(95));
  ASSERT_EQ(NimbraBridge::instance(fx.engine()), nullptr);
  fx.run(2);
  EXPECT_EQ(fx.ui->level, 95);
  EXPECT_EQ(fx.ui->countStar, 3);
}

// --- Next level ---

TEST(NextScene, StoresTheNextLevelOrGoesBackToTheModesSelection) {
  struct Case {
    int level;
    int loadLevel;      // stored afterwards; 777 was stored before
    const char* scene;  // loaded, "" for none
  } cases[] = {
      {1, 2, "Play"},
      {5, 6, "Play"},
      {89, 90, "Play"},
      {90, 777, "Basic Mode"},
      {91, 92, "Play"},
      {109, 110, "Play"},
      {110, 777, "Collect Wood"},
      {129, 130, "Play"},
      {130, 777, "Water Mode"},
      {131, 132, "Play"},
      {149, 150, "Play"},
      {150, 777, "Space Mode"},
      {151, 777, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LevelFixture fx(atLevel(c.level));
    sceneTable(fx.engine());
    SceneLoads loads(fx.engine());
    fx.prefs().setInt("load_level", 777);
    fx.run(1);
    fx.ui->NextScene();
    fx.run(3);
    EXPECT_EQ(fx.prefs().getInt("load_level"), c.loadLevel);
    EXPECT_EQ(loads.last(), c.scene);
    EXPECT_LE(loads.names.size(), 1u);
  }
}

TEST(NextScene, ThePlaySceneLoadsAtOnceAndTheSelectionInTheBackground) {
  // Pressed inside a frame (as a button is): at once switches at the end of that frame, in
  // the background one frame later.
  for (int level : {5, 90}) {
    SCOPED_TRACE(level);
    LevelFixture fx(atLevel(level));
    sceneTable(fx.engine());
    SceneLoads loads(fx.engine());
    fx.run(1);
    UIControl* ui = fx.ui;
    ui->after(0, [ui] { ui->NextScene(); });
    fx.run(1);
    EXPECT_EQ(loads.names.size(), level == 5 ? 1u : 0u);
    fx.run(1);
    EXPECT_EQ(loads.names.size(), 1u);
  }
}

// The real play scene: the next level is built from its own file.
TEST(NextScene, FromLevelFiveTheRealPlaySceneBuildsLevelSix) {
  ink::testing::Harness h(false);
  h.prefs().setInt("load_level", 5);
  ASSERT_TRUE(h.engine().loadScene(levels::kPlayScene));
  h.run(2);
  ink::GameObject* mainUI = h.find("MainUI");
  ASSERT_NE(mainUI, nullptr);
  ASSERT_EQ(mainUI->parent()->name.substr(0, 3), "005");
  UIControl* ui = mainUI->getComponent<UIControl>();
  ASSERT_NE(ui, nullptr);
  ui->NextScene();
  h.run(2);
  EXPECT_EQ(h.prefs().getInt("load_level"), 6);
  EXPECT_EQ(h.engine().activeBuildIndex(), levels::kPlayScene);
  mainUI = h.find("MainUI");
  ASSERT_NE(mainUI, nullptr);
  EXPECT_EQ(mainUI->parent()->name.substr(0, 3), "006");
  EXPECT_EQ(mainUI->getComponent<UIControl>()->level, 6);
}

// --- Restart ---

TEST(Reset, ReloadsTheActiveSceneByItsBuildIndexAfterAQuarterSecond) {
  for (int buildIndex : {2, 157}) {
    SCOPED_TRACE(buildIndex);
    LevelFixture fx(atLevel(12));
    std::vector<ink::SceneInfo> table = {{"Play", 2, ""}, {"Test 1", 157, ""}};
    fx.engine().setSceneTable(table);
    // The fixture's scene stands for the scene with this build index.
    if (buildIndex != 2) {
      fx.engine().openEmptyScene("Test 1", 157);
      ink::GameObject* root = fx.scene().createObject("012");
      fx.scene().createObject("MainUI", root)->addComponent<UIControl>();
    }
    UIControl* ui = fx.scene().findComponent<UIControl>();
    SceneLoads loads(fx.engine());
    fx.prefs().setInt("load_level", 12);
    fx.run(1);
    double pressed = fx.clock();
    ui->Reset();
    ASSERT_TRUE(fx.h().runUntil([&] { return !loads.names.empty(); }, 60));
    EXPECT_EQ(fx.engine().activeBuildIndex(), buildIndex);
    EXPECT_GE(loads.at[0] - pressed, 0.26 - 1e-9);
    EXPECT_LT(loads.at[0] - pressed, 0.26 + 2.0 / 60);
    EXPECT_EQ(fx.prefs().getInt("load_level"), 12) << "the same level again";
  }
}

TEST(Reset, RestartingTheRealLevelBuildsItAgainFromScratch) {
  ink::testing::Harness h(false);
  h.prefs().setInt("load_level", 3);
  ASSERT_TRUE(h.engine().loadScene(levels::kPlayScene));
  h.run(2);
  UIControl* ui = h.scene().findComponent<UIControl>();
  ASSERT_NE(ui, nullptr);
  ui->tempCount = 2;
  ink::Handle<UIControl> before(ui);
  ui->Reset();
  h.run(30);
  EXPECT_FALSE(before.alive());
  UIControl* again = h.scene().findComponent<UIControl>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->level, 3);
  EXPECT_EQ(again->tempCount, 0);
}

// --- Interstitials on the way out ---

// Which operations ask for an interstitial: with the pacing allowing one and an ad ready, the
// ones that do show it; the scene change goes ahead with or without it.
TEST(LeavingALevel, InterstitialsAreAskedForByResetNextAndLevelCompleteSelection) {
  struct Case {
    const char* op;
    bool asks;
    const char* scene;
  } cases[] = {{"Reset", true, "Play"},
               {"NextScene", true, "Play"},
               {"SellectLevelInLevelComplete", true, "Basic Mode"},
               {"SellectLevelInSetting", false, "Basic Mode"},
               {"GoHome", false, "Home"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    for (bool adReady : {true, false}) {
      SCOPED_TRACE(adReady ? "ad ready" : "no ad ready");
      LevelFixture fx(atLevel(12));
      sceneTable(fx.engine());
      Services services(fx.engine());
      SceneLoads loads(fx.engine());
      fx.run(2);
      services.ready();
      fx.engine().time().clock = 100;  // past the first interval of 45 s
      services.ads().interReady = adReady;
      ASSERT_TRUE(fx.ui->callOperation(c.op));
      EXPECT_EQ(services.ads().interShows.size(), c.asks && adReady ? 1u : 0u)
          << "asked for at the press";
      fx.run(30);
      EXPECT_EQ(loads.last(), c.scene);
    }
  }
}

TEST(LeavingALevel, WithoutTheServicesTheSceneChangesAndNoAdIsAskedFor) {
  for (const char* op : {"Reset", "NextScene", "SellectLevelInLevelComplete"}) {
    SCOPED_TRACE(op);
    LevelFixture fx(atLevel(12));
    sceneTable(fx.engine());
    SceneLoads loads(fx.engine());
    fx.run(1);
    ink::LogCapture log;
    ASSERT_TRUE(fx.ui->callOperation(op));
    fx.run(30);
    EXPECT_EQ(loads.names.size(), 1u);
    EXPECT_FALSE(log.contains("Ad not ready"));
    EXPECT_FALSE(log.contains("Showing"));
  }
}

// --- Level selection, home and the page ---

TEST(LevelSelection, LoadsTheModesSelectionScene) {
  struct Case {
    int level;
    const char* scene;
  } cases[] = {
      {12, "Basic Mode"},  {90, "Basic Mode"},  {91, "Collect Wood"}, {110, "Collect Wood"},
      {120, "Water Mode"}, {131, "Space Mode"}, {150, "Space Mode"},  {151, ""}};
  for (const Case& c : cases)
    for (const char* op : {"SellectLevelInLevelComplete", "SellectLevelInSetting"}) {
      SCOPED_TRACE(std::to_string(c.level) + " " + op);
      LevelFixture fx(atLevel(c.level));
      sceneTable(fx.engine());
      SceneLoads loads(fx.engine());
      fx.run(1);
      fx.ui->callOperation(op);
      fx.run(3);
      EXPECT_EQ(loads.last(), c.scene);
    }
}

TEST(LevelSelection, GoHomeLoadsHomeInTheBackground) {
  LevelFixture fx(atLevel(40));
  sceneTable(fx.engine());
  SceneLoads loads(fx.engine());
  fx.run(1);
  UIControl* ui = fx.ui;
  ui->after(0, [ui] { ui->GoHome(); });
  fx.run(1);
  EXPECT_TRUE(loads.names.empty()) << "in the background: not in the frame of the press";
  fx.run(1);
  EXPECT_EQ(loads.last(), "Home");
}

TEST(LevelSelection, SceneInPageStoresThePageOfTheLevelInMode) {
  struct Case {
    int level;
    int page;  // -7: nothing written
  } cases[] = {{1, 0},   {15, 0},  {16, 1},  {30, 1},  {31, 2},  {90, 5},  {91, 0},  {105, 0},
               {106, 1}, {110, 1}, {111, 0}, {126, 1}, {131, 0}, {150, 1}, {151, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LevelFixture fx(atLevel(c.level));
    fx.prefs().setInt("PageNumber", -7);
    fx.run(1);
    fx.ui->SceneInPage();
    EXPECT_EQ(fx.prefs().getInt("PageNumber"), c.page);
  }
}

// --- Hint ---

class HintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hint = fx.scene().createObject("Hint", fx.mainUI);
    fx.hand->setActive(true);  // the prompt is up when the player asks for the hint
  }
  LevelFixture fx{atLevel(7)};
  ink::GameObject* hint = nullptr;
};

TEST_F(HintTest, WithoutTheServicesItIsRevealedAtOnceAndTheHandGoesForGood) {
  fx.run(1);
  fx.hand->setActive(true);
  fx.ui->rate = 0.5f;
  fx.ui->ShowHint();
  EXPECT_TRUE(hint->activeSelf());
  EXPECT_FALSE(fx.hand->activeSelf());
  EXPECT_TRUE(fx.ui->showed);
  fx.run(120);
  EXPECT_FALSE(fx.hand->activeSelf()) << "the prompt stays away";
}

TEST_F(HintTest, WithTheServicesItWaitsForTheRewardAndTheHandComesBack) {
  Services services(fx.engine());
  fx.run(2);
  services.ready();
  fx.hand->setActive(true);
  services.ads().rewardReady = true;
  fx.ui->ShowHint();
  EXPECT_EQ(services.ads().rewardShows.size(), 1u);
  EXPECT_EQ(services.count("show_hint"), 1u);
  EXPECT_FALSE(hint->activeSelf()) << "not before the ad is over";
  services.rewardEarnedAndClosed();
  EXPECT_TRUE(hint->activeSelf());
  EXPECT_FALSE(fx.hand->activeSelf());
  EXPECT_FALSE(fx.ui->showed);
  fx.ui->rate = 0.5f;
  fx.run(60);
  EXPECT_TRUE(fx.hand->activeSelf()) << "the prompt returns on its period";
}

TEST_F(HintTest, AnAdClosedEarlyOrNotReadyRevealsNothingButEveryPressIsCounted) {
  Services services(fx.engine());
  fx.run(2);
  services.ready();
  services.ads().rewardReady = true;
  fx.ui->ShowHint();
  services.closedEarly();
  EXPECT_FALSE(hint->activeSelf());
  // No ad ready, twice.
  fx.ui->ShowHint();
  fx.ui->ShowHint();
  services.rewardEarnedAndClosed();  // whatever the SDK says now belongs to no request
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_TRUE(fx.hand->activeSelf());
  EXPECT_EQ(services.count("show_hint"), 3u);
  EXPECT_EQ(services.ads().rewardShows.size(), 1u);
}

// The hint button's look while its ad is on the way: built as the HUD has it, pressed as a
// player would press it.
struct HintButton {
  explicit HintButton(LevelFixture& fx) {
    ink::GameObject* o = fx.scene().createObject("Hint Button", fx.mainUI);
    button = o->addComponent<ink::Button>();
    button->addClickListener([&fx] { fx.ui->ShowHint(); });  // its binding runs first
    loading = fx.scene().createObject("Loading", o);
    note = fx.scene().createObject("Note", o);
    text = fx.scene().createObject("Label", note)->addComponent<ink::Text>();
    look = o->addComponent<RewardedAdButton>();
    look->loading = loading;
    look->note = note;
    look->noteText = text;
  }
  ink::Button* button;
  ink::GameObject* loading;
  ink::GameObject* note;
  ink::Text* text;
  RewardedAdButton* look;
};

TEST_F(HintTest, TheHintButtonShowsItsWaitAndSaysSoWhenNoAdCame) {
  Services services(fx.engine());
  HintButton b(fx);
  fx.run(2);
  services.ready();
  fx.run(1);
  EXPECT_TRUE(b.loading->activeSelf()) << "no rewarded ad yet: the button waits visibly";
  b.button->click();
  EXPECT_TRUE(b.note->activeSelf());
  EXPECT_EQ(b.text->text, RewardedAdButton::kLoadingText);
  EXPECT_FALSE(hint->activeSelf());

  services.ads().rewarded.loadFailed.invoke(kRewardUnit, {});
  fx.run(1);
  EXPECT_TRUE(b.loading->activeSelf()) << "it tries again";
  b.button->click();
  EXPECT_EQ(b.text->text, "no ad available, try again");

  fx.run(int(b.look->noteSeconds * 60) + 2);
  EXPECT_FALSE(b.note->activeSelf()) << "the note goes by itself";
  services.ads().rewardReady = true;
  services.ads().rewarded.loaded.invoke(kRewardUnit, {});
  fx.run(1);
  EXPECT_FALSE(b.loading->activeSelf());
  b.button->click();
  EXPECT_EQ(services.ads().rewardShows.size(), 1u);
  EXPECT_FALSE(b.note->activeSelf()) << "the ad plays: nothing to explain";
  services.rewardEarnedAndClosed();
  EXPECT_TRUE(hint->activeSelf());
}

TEST_F(HintTest, WithoutTheServicesTheHintButtonNeverWaits) {
  HintButton b(fx);
  fx.run(3);
  EXPECT_FALSE(b.loading->activeSelf());
  b.button->click();
  EXPECT_FALSE(b.note->activeSelf());
  EXPECT_TRUE(hint->activeSelf());
}

TEST_F(HintTest, TheRewardArrivingAfterTheLevelIsGoneTouchesNothing) {
  Services services(fx.engine());
  fx.run(2);
  services.ready();
  services.ads().rewardReady = true;
  fx.ui->ShowHint();
  ink::Handle<ink::GameObject> oldHint(hint);
  fx.engine().openEmptyScene("Elsewhere");
  fx.run(1);
  ASSERT_FALSE(oldHint.alive());
  // The callback must notice that its HUD is gone (a use after free otherwise) and leave the
  // new scene alone.
  services.rewardEarnedAndClosed();
  EXPECT_TRUE(fx.scene().roots().empty());
  EXPECT_EQ(fx.scene().find("Hint"), nullptr);
}

TEST(Hint, ALevelWithoutAHintLeavesEverythingAsItIs) {
  for (bool withServices : {false, true}) {
    SCOPED_TRACE(withServices ? "services" : "no services");
    LevelFixture fx(atLevel(7));
    std::optional<Services> services;
    if (withServices) services.emplace(fx.engine());
    fx.run(2);
    if (services) {
      services->ready();
      services->ads().rewardReady = true;
    }
    fx.hand->setActive(true);
    fx.ui->ShowHint();
    EXPECT_TRUE(fx.hand->activeSelf());
    EXPECT_FALSE(fx.ui->showed);
    if (services) EXPECT_TRUE(services->ads().rewardShows.empty()) << "no ad for nothing";
  }
}

// --- Mini camera ---

TEST(HideMiniCamera, SendsItsEventOnlyWithTheServices) {
  LevelFixture fx(atLevel(20));
  fx.run(1);
  fx.ui->HideMiniCamera();  // no services: nothing, no failure
  Services services(fx.engine());
  fx.run(1);
  fx.ui->HideMiniCamera();
  EXPECT_EQ(services.count("hide_mini_camera"), 1u);
}

// --- Drawing pause ---

TEST(DrawingPause, PauseIsAtOnceAndResumeAfterATenthOfASecond) {
  LevelFixture fx;
  fx.run(1);
  fx.ui->PauseDrawLine();
  EXPECT_TRUE(fx.ui->stopDrawLine);
  double resumedAt = fx.clock();
  fx.ui->ResumeDrawLine();
  ASSERT_TRUE(fx.h().runUntil([&] { return !fx.ui->stopDrawLine; }, 60));
  EXPECT_GE(fx.clock() - resumedAt, 0.1 - 1e-9);
  EXPECT_LT(fx.clock() - resumedAt, 0.1 + 1.5 / 60);
}

TEST(DrawingPause, APauseWithinTheTenthIsUndoneByTheEarlierResume) {
  LevelFixture fx;
  fx.run(1);
  fx.ui->stopDrawLine = true;
  fx.ui->ResumeDrawLine();
  fx.run(2);
  fx.ui->PauseDrawLine();
  EXPECT_TRUE(fx.ui->stopDrawLine);
  fx.run(10);
  EXPECT_FALSE(fx.ui->stopDrawLine) << "the resume's own wait still ends";
}

TEST(DrawingPause, PressesWithinTheTenthAfterResumeDrawNothing) {
  LevelFixture fx;
  fx.run(1);
  fx.ui->PauseDrawLine();
  fx.ui->ResumeDrawLine();
  uint64_t f = fx.frame();
  // A stroke pressed, dragged and released inside the tenth of a second (6 frames).
  fx.pressAt(f + 1, {-1, 1});
  fx.moveAt(f + 2, {-0.5f, 1});
  fx.moveAt(f + 3, {0, 1});
  fx.releaseAt(f + 4, {0, 1});
  // The same stroke once the wait is over.
  fx.pressAt(f + 10, {-1, 1});
  fx.moveAt(f + 11, {-0.5f, 1});
  fx.moveAt(f + 12, {0, 1});
  fx.run(6);
  EXPECT_EQ(fx.ui->tempCount, 0);
  EXPECT_TRUE(fx.strokes().empty());
  fx.releaseAt(f + 13, {0, 1});
  fx.run(10);
  EXPECT_EQ(fx.ui->tempCount, 1) << "drawing is back";
}

// --- The level shell's buttons ---

// The HUD and the win panel of a real level, built by the real play scene.
class ShellButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    h.prefs().setInt("load_level", 12);
    ASSERT_TRUE(h.engine().loadScene(levels::kPlayScene));
    h.run(2);
    ASSERT_NE(h.find("MainUI"), nullptr);
  }
  ink::Button* button(const std::string& path) {
    ink::GameObject* root = h.find("MainUI")->parent();
    ink::GameObject* o = root->findChild(path);
    return o ? o->getComponent<ink::Button>() : nullptr;
  }
  ink::testing::Harness h{false};
};

TEST_F(ShellButtons, HudButtonsRestartGoHomeAndRevealTheHint) {
  SceneLoads loads(h.engine());
  ink::Button* hintButton = button("MainUI/Top/Hint Button");
  ASSERT_NE(hintButton, nullptr);
  hintButton->click();
  ink::GameObject* hint = h.find("MainUI")->findChild("Hint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->activeSelf()) << "no services: the hint at once";

  ink::Button* restart = button("MainUI/Top/Restart");
  ASSERT_NE(restart, nullptr);
  restart->click();
  h.run(30);
  ASSERT_EQ(loads.names.size(), 1u);
  EXPECT_EQ(h.engine().activeBuildIndex(), levels::kPlayScene);

  ink::Button* home = button("MainUI/Top/Home");
  ASSERT_NE(home, nullptr);
  home->click();
  h.run(3);
  EXPECT_EQ(loads.last(), "Home");
}

TEST_F(ShellButtons, WinPanelButtonsGoOnReplayAndOpenTheLevelsAtTheLevelsPage) {
  struct Case {
    const char* button;
    const char* scene;
    int loadLevel;
  } cases[] = {{"MainUI/WinPanel/Card/Buttons/Next", "Play", 13},
               {"MainUI/WinPanel/Card/Buttons/Again", "Play", 12},
               {"MainUI/WinPanel/Card/Buttons/Levels", "Basic Mode", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    h.prefs().setInt("load_level", 12);
    h.prefs().setInt("PageNumber", -1);
    h.engine().loadScene(levels::kPlayScene);
    h.run(2);
    SceneLoads loads(h.engine());
    ink::GameObject* panel = h.find("MainUI")->findChild("WinPanel");
    ASSERT_NE(panel, nullptr);
    panel->setActive(true);
    h.run(2);
    ink::Button* b = button(c.button);
    ASSERT_NE(b, nullptr);
    b->click();
    h.run(30);
    EXPECT_EQ(loads.names.size(), 1u);
    EXPECT_EQ(loads.last(), c.scene);
    EXPECT_EQ(h.prefs().getInt("load_level"), c.loadLevel);
    if (std::string(c.scene) == "Basic Mode") EXPECT_EQ(h.prefs().getInt("PageNumber"), 0);
  }
}

// --- With the local ad network ---

// The game as it runs with its services: the bridges over the local SDKs, a real level. The
// hint comes after a rewarded card that ran to its end; next level shows an interstitial card
// once the interval allows and moves on under it.
TEST(WithTheLocalAdNetwork, HintAfterTheRewardedCardAndAnInterstitialOnTheWayToTheNextLevel) {
  ink::testing::Harness h;
  ink::BuildSettings s;
  s.adSdkKey = "local-key";
  s.adInterstitialId = "local-inter";
  s.adRewardedId = "local-reward";
  s.adInitDelaySeconds = 0.1;
  s.adLoadDelaySeconds = 0.2;
  s.adRewardedSeconds = 2;
  s.adInterstitialCloseDelay = 1;
  ink::Settings::install(h.engine(), s);
  createServiceObjects(h.scene());
  h.prefs().setInt("load_level", 3);
  ASSERT_TRUE(h.engine().loadScene(levels::kPlayScene));
  h.run(60);  // the SDK initialises and both formats load
  auto network = std::dynamic_pointer_cast<LocalAdNetwork>(ServiceSdks::of(h.engine()).ads());
  ASSERT_NE(network, nullptr);
  ASSERT_EQ(network->state(LocalAdNetwork::Format::Rewarded), LocalAdNetwork::State::Ready);

  UIControl* ui = h.scene().findComponent<UIControl>();
  ASSERT_NE(ui, nullptr);
  ink::GameObject* hint = h.find("MainUI")->findChild("Hint");
  ASSERT_NE(hint, nullptr);
  ui->ShowHint();
  h.run(1);
  ASSERT_NE(network->card(), nullptr);
  EXPECT_EQ(network->card()->format(), LocalAdNetwork::Format::Rewarded);
  EXPECT_FALSE(hint->activeSelf()) << "not while the card counts down";
  h.run(150);
  EXPECT_EQ(network->card(), nullptr);
  EXPECT_TRUE(hint->activeSelf()) << "revealed once the countdown ran out";

  // Next level before the first 45 s: no interstitial, the level changes all the same.
  ui->NextScene();
  h.run(2);
  EXPECT_EQ(network->card(), nullptr);
  ui = h.scene().findComponent<UIControl>();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->level, 4);
  // After them: the card comes up on the way to level 5.
  h.run(int((46 - h.engine().time().clock) * 60));
  ui->NextScene();
  h.run(2);
  ASSERT_NE(network->card(), nullptr);
  EXPECT_EQ(network->card()->format(), LocalAdNetwork::Format::Interstitial);
  ui = h.scene().findComponent<UIControl>();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->level, 5);

  // The play events, in order, in the events file of the data directory.
  std::ifstream file(h.dataDir() / "analytics.jsonl");
  std::vector<std::string> names;
  for (std::string line; std::getline(file, line);)
    names.push_back(nlohmann::json::parse(line).value("name", ""));
  std::vector<std::string> play;
  for (auto& n : names)
    if (n.rfind("Playing_mode_", 0) == 0 || n == "show_hint") play.push_back(n);
  EXPECT_EQ(play, (std::vector<std::string>{"Playing_mode_1_level_3", "show_hint",
                                            "Playing_mode_1_level_4", "Playing_mode_1_level_5"}));
}

}  // namespace
}  // namespace inkfall
