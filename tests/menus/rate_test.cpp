// The level shell's rating panel (after five wins, until answered) and the key S / R
// interface switch.
#include <gtest/gtest.h>

#include "menus/menu_support.h"
#include "menus/rate_game.h"
#include "platform/core/input.h"
#include "platform/store/prefs.h"
#include "play/ui_control.h"
#include "services/nimbra_bridge.h"

namespace inkfall {
namespace {

constexpr const char* kPanel = "001 Ramp/Rate UI/Panel";

// Tests share the harness `h` from MenuTest, and the wins counter and the answer live in the prefs
// "ShowRate" and "Rate". A test sets those before it opens the level, then reads the panel and the
// HUD's drawing flag.
class Rating : public testing::MenuTest {
 protected:
  // The engine's URI opener is replaced by one that records the address and reports success, so a
  // test can check that a store page was requested, or that none was.
  Rating() {
    h.engine().uriOpener = [this](const std::string& uri) {
      opened.push_back(uri);
      return true;
    };
  }
  // Opening level 1 gives the scene root "001 Ramp", which the panel, RateGame and HUD paths in
  // this fixture start with. Another level number would break those lookups.
  void playLevel() {
    h.prefs().setInt("load_level", 1);
    open("Play", 2);
  }
  RateGame* rate() { return component<RateGame>("001 Ramp/Rate UI"); }
  bool drawingPaused() { return component<UIControl>("001 Ramp/MainUI")->stopDrawLine; }
  std::vector<std::string> opened;
};

TEST_F(Rating, ShowsAtALevelStartOnlyAtExactlyFiveWinsBeforeRating) {
  struct Case {
    int showRate;
    int rated;
    bool panel;
  };
  // The counts 4 and 6 stand on both sides of 5, so a "five or more" rule would fail at 6. The
  // case {5, 1} shows that an earlier answer outweighs a matching count.
  for (Case c : {Case{5, 0, true}, Case{4, 0, false}, Case{6, 0, false}, Case{5, 1, false},
                 Case{0, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << c.showRate << " wins, rated " << c.rated);
    h.prefs().setInt("ShowRate", c.showRate);
    h.prefs().setInt("Rate", c.rated);
    playLevel();
    EXPECT_EQ(shown(kPanel), c.panel);
    EXPECT_EQ(drawingPaused(), c.panel);
  }
}

TEST_F(Rating, NotNowStartsTheCountAgainAndResumesDrawingAfterAMoment) {
  h.prefs().setInt("ShowRate", 5);
  playLevel();
  ASSERT_TRUE(shown(kPanel));
  click(std::string(kPanel) + "/Card/Not Now");
  // The count goes back to 0 while "Rate" stays 0, so the player has postponed the question and
  // can be asked again at five wins.
  EXPECT_EQ(h.prefs().getInt("ShowRate"), 0);
  EXPECT_EQ(h.prefs().getInt("Rate"), 0);
  EXPECT_FALSE(shown(kPanel));
  // The pause outlasts the panel: it still holds after this frame and has ended after eight more.
  h.run(1);
  EXPECT_TRUE(drawingPaused()) << "the press that closed the panel draws nothing";
  h.run(8);
  EXPECT_FALSE(drawingPaused());
  EXPECT_TRUE(opened.empty());
}

TEST_F(Rating, RateWithoutTheServicesBridgeChangesNothing) {
  // This precondition gives the test its meaning: with a bridge present the press would take the
  // other path.
  ASSERT_EQ(NimbraBridge::instance(h.engine()), nullptr);
  h.prefs().setInt("ShowRate", 5);
  playLevel();
  click(std::string(kPanel) + "/Card/Rate");
  h.run(10);
  EXPECT_TRUE(shown(kPanel));
  EXPECT_TRUE(drawingPaused());
  EXPECT_EQ(h.prefs().getInt("Rate"), 0);
  EXPECT_EQ(h.prefs().getInt("ShowRate"), 5);
  EXPECT_TRUE(opened.empty());
}

TEST_F(Rating, RateOpensTheStorePageThroughTheBridge) {
  h.prefs().setInt("ShowRate", 5);
  playLevel();
  // The bridge is added to the level that is already open, so the instance has to be found when
  // the button is pressed.
  ink::GameObject* bridge = h.scene().createObject("NimbraBridge");
  bridge->addComponent<NimbraBridge>();
  ASSERT_NE(NimbraBridge::instance(h.engine()), nullptr);
  click(std::string(kPanel) + "/Card/Rate");
  // The fatal check also protects the read of opened[0] from an empty vector.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], NimbraBridge::instance(h.engine())->storeUrl());
  EXPECT_EQ(h.prefs().getInt("Rate"), 1);
  EXPECT_FALSE(shown(kPanel));
  h.run(10);
  EXPECT_FALSE(drawingPaused());
  // Rated: never again, whatever the count.
  playLevel();
  EXPECT_FALSE(shown(kPanel));
}

// Three objects carry the tag but one starts inactive, so the switch should collect two. The
// joystick has no tag.
constexpr const char* kUiOffScene = R"({"objects": [
  {"name": "Switch", "components": ["UIoff"]},
  {"name": "HUD", "tag": "uiOFF"},
  {"name": "Buttons", "tag": "uiOFF"},
  {"name": "Hidden", "tag": "uiOFF", "active": false},
  {"name": "Temp Fixed Joystick"}
]})";

TEST_F(Rating, KeySHidesTheInterfaceAndShowsTheJoystickKeyRReverses) {
  std::string error;
  ASSERT_TRUE(h.loadSceneJson(kUiOffScene, &error)) << error;
  h.run(2);
  EXPECT_FALSE(shown("Temp Fixed Joystick")) << "hidden at start";
  EXPECT_EQ(component<UIoff>("Switch")->uiOFF.size(), 2u) << "active tagged objects only";
  // Keys are scheduled by absolute frame: S goes down at f + 1 and up at f + 2, both inside the
  // next run(2), and R at f + 3 falls in the run(1) after it. An extra run between them would
  // upset this schedule.
  uint64_t f = h.engine().time().frame;
  h.at(f + 1, [](ink::Input& in) { in.keyDown(ink::Key::S); });
  h.at(f + 2, [](ink::Input& in) { in.keyUp(ink::Key::S); });
  h.run(2);
  EXPECT_FALSE(shown("HUD"));
  EXPECT_FALSE(shown("Buttons"));
  EXPECT_FALSE(shown("Hidden"));
  EXPECT_TRUE(shown("Temp Fixed Joystick"));
  h.at(f + 3, [](ink::Input& in) { in.keyDown(ink::Key::R); });
  h.run(1);
  EXPECT_TRUE(shown("HUD"));
  EXPECT_TRUE(shown("Buttons"));
  EXPECT_FALSE(shown("Hidden")) << "only what was collected comes back";
  EXPECT_FALSE(shown("Temp Fixed Joystick"));
}

TEST_F(Rating, WithoutTaggedObjectsTheJoystickStaysAsItIs) {
  std::string error;
  ASSERT_TRUE(
      h.loadSceneJson(R"({"objects": [{"name": "Switch", "components": ["UIoff"]}]})", &error))
      << error;
  h.run(2);
  uint64_t f = h.engine().time().frame;
  h.at(f + 1, [](ink::Input& in) { in.keyDown(ink::Key::S); });
  h.run(2);
  // With no joystick in the scene the pointer stays null, and the S press above must get through
  // without it.
  EXPECT_EQ(component<UIoff>("Switch")->tempJoystick.get(), nullptr);
}

TEST_F(Rating, AJoystickWithoutTaggedObjectsIsNotSwitched) {
  std::string error;
  ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
    {"name": "Switch", "components": ["UIoff"]},
    {"name": "Temp Fixed Joystick"}
  ]})",
                              &error))
      << error;
  h.run(2);
  ASSERT_NE(component<UIoff>("Switch")->tempJoystick.get(), nullptr);
  ASSERT_FALSE(shown("Temp Fixed Joystick")) << "hidden at start";
  uint64_t f = h.engine().time().frame;
  h.at(f + 1, [](ink::Input& in) { in.keyDown(ink::Key::S); });
  h.at(f + 2, [](ink::Input& in) { in.keyUp(ink::Key::S); });
  h.run(2);
  EXPECT_FALSE(shown("Temp Fixed Joystick")) << "S shows it only together with tagged objects";
  // S left the joystick off, so it is turned on by hand. Otherwise R could not be seen to leave it
  // alone.
  component<UIoff>("Switch")->tempJoystick->setActive(true);
  h.at(f + 3, [](ink::Input& in) { in.keyDown(ink::Key::R); });
  h.run(1);
  EXPECT_TRUE(shown("Temp Fixed Joystick")) << "R hides it only together with tagged objects";
}

TEST_F(Rating, TheLevelHudTopBarIsWhatKeySHides) {
  playLevel();
  uint64_t f = h.engine().time().frame;
  h.at(f + 1, [](ink::Input& in) { in.keyDown(ink::Key::S); });
  h.run(1);
  EXPECT_FALSE(shown("001 Ramp/MainUI/Top"));
  h.at(f + 2, [](ink::Input& in) {
    in.keyUp(ink::Key::S);
    in.keyDown(ink::Key::R);
  });
  h.run(1);
  EXPECT_TRUE(shown("001 Ramp/MainUI/Top"));
}

}  // namespace
}  // namespace inkfall
