// The home screen: first-run seeding, the coin label, the mode buttons, and the music and
// sound switches, which hold in every later scene through the audio device's groups.
#include <gtest/gtest.h>

#include "menus/home_ui.h"
#include "menus/menu_support.h"
#include "platform/audio/audio.h"
#include "platform/store/prefs.h"

namespace inkfall {
namespace {

// Each test opens the game's own scenes headless, sets the prefs store or presses buttons, and
// then checks the store, the shown objects and the mute state of a null audio device. The device
// goes into the engine in the fixture's constructor, before any scene opens, so whatever a scene
// sets on it can be read back through `device`. Prefs written before open() play the part of an
// earlier run's saved state. Store and device both outlast the scenes opened within one test.
class Home : public testing::MenuTest {
 protected:
  // The base class has already built `h` here. The fixture keeps only the address of the device
  // handed to the engine and never frees it.
  Home() { device = &h.engine().setService(ink::AudioDevice::createNull()); }
  HomeUI* home() { return component<HomeUI>("Canvas"); }
  ink::AudioDevice* device;
};

TEST_F(Home, FirstRunSeedsTheProgressAndShowsBothAudioSwitchesOn) {
  open("Home");
  ink::Prefs& p = h.prefs();
  EXPECT_EQ(p.getInt("SceneUnlockedBM"), 90);
  EXPECT_EQ(p.getInt("SceneUnlockedCW"), 20);
  EXPECT_EQ(p.getInt("SceneUnlockedWM"), 1);
  EXPECT_EQ(p.getInt("SceneUnlockedSM"), 1);
  EXPECT_EQ(p.getInt("ClaimPen"), 1);
  EXPECT_EQ(p.getInt("Pen0"), 1);
  EXPECT_EQ(p.getInt("Pen"), 0);
  // hasKey is asked because getInt cannot tell a missing key from a stored 0.
  EXPECT_FALSE(p.hasKey("Coin"));
  EXPECT_TRUE(shown("Canvas/Top/Music/On"));
  EXPECT_TRUE(shown("Canvas/Top/Effects/On"));
  EXPECT_FALSE(shown("Canvas/Top/Music/Off"));
  EXPECT_FALSE(shown("Canvas/Top/Effects/Off"));
  EXPECT_FALSE(device->groupMuted(ink::AudioGroup::Music));
  EXPECT_FALSE(device->groupMuted(ink::AudioGroup::Effects));
}

TEST_F(Home, SeedsOnlyKeysThatReadZero) {
  h.prefs().setInt("SceneUnlockedWM", 113);
  h.prefs().setInt("SceneUnlockedBM", 7);
  h.prefs().setInt("ClaimPen", 4);
  // A stored 0 counts as unset, so this becomes 1, while the 113, 7 and 4 above survive the
  // seeding.
  h.prefs().setInt("Pen0", 0);
  open("Home");
  EXPECT_EQ(h.prefs().getInt("SceneUnlockedWM"), 113);
  EXPECT_EQ(h.prefs().getInt("SceneUnlockedBM"), 7);
  EXPECT_EQ(h.prefs().getInt("ClaimPen"), 4);
  EXPECT_EQ(h.prefs().getInt("Pen0"), 1) << "pen 0 is owned at every start";
  EXPECT_EQ(h.prefs().getInt("SceneUnlockedSM"), 1);
}

TEST_F(Home, TheCoinLabelFollowsTheStoreEveryFrame) {
  h.prefs().setInt("Coin", 250);
  open("Home");
  EXPECT_EQ(label("Canvas/Top/Coins/Count"), "250");
  // Written with the screen already open: a label filled in only at the start would still say 250
  // a frame later.
  h.prefs().setInt("Coin", 310);
  h.run(1);
  EXPECT_EQ(label("Canvas/Top/Coins/Count"), "310");
}

TEST_F(Home, BasicButtonGoesStraightToLevelOneWhileOnlyLevelOneIsOpen) {
  // Has to be stored before open(), since a missing key would be seeded with 90 and level one
  // would not be the only open one.
  h.prefs().setInt("SceneUnlockedBM", 1);
  open("Home");
  click("Canvas/Modes/Strip/Basic");
  EXPECT_EQ(h.prefs().getInt("load_level"), 1);
  ASSERT_TRUE(runUntilScene("Play"));
  EXPECT_EQ(h.engine().activeBuildIndex(), 2);
  h.run(1);
  EXPECT_NE(h.scene().find("001 Ramp"), nullptr);
}

TEST_F(Home, ModeButtonsOpenTheirLevelSelections) {
  struct Case {
    void (HomeUI::*op)();
    const char* scene;
  };
  for (Case c : {Case{&HomeUI::LoadSellectLevelBasicMode, "Basic Mode"},
                 Case{&HomeUI::LoadSellectLevelCollectWood, "Collect Wood"},
                 Case{&HomeUI::LoadSellectLevelWaterMode, "Water Mode"},
                 Case{&HomeUI::LoadSellectLevelSpaceMode, "Space Mode"},
                 Case{&HomeUI::LoadStartGame, "Start"}}) {
    SCOPED_TRACE(c.scene);
    // Opened anew for each case because the operation before it left the home screen; home() then
    // finds the new scene's component.
    open("Home");
    (home()->*c.op)();
    EXPECT_TRUE(runUntilScene(c.scene));
    EXPECT_EQ(h.prefs().getInt("load_level"), 0) << "no level is started from here";
  }
}

TEST_F(Home, MusicSwitchPersistsAndSilencesTheLevelMusic) {
  open("Home");
  click("Canvas/Top/Music/On");
  h.run(1);
  // The stored value means "off": 1 mutes the group and 0 lets it sound.
  EXPECT_EQ(h.prefs().getInt("Music"), 1);
  EXPECT_TRUE(device->groupMuted(ink::AudioGroup::Music));
  EXPECT_FALSE(device->groupMuted(ink::AudioGroup::Effects));
  EXPECT_FALSE(shown("Canvas/Top/Music/On"));
  EXPECT_TRUE(shown("Canvas/Top/Music/Off"));
  EXPECT_FALSE(shown("Audio/Music"));

  // The next load of the screen shows the stored state.
  open("Home");
  EXPECT_FALSE(shown("Canvas/Top/Music/On"));
  EXPECT_TRUE(shown("Canvas/Top/Music/Off"));
  EXPECT_FALSE(shown("Audio/Music"));

  // A level: its music source sounds at volume 0 while the switch is off.
  device->setGroupMuted(ink::AudioGroup::Music, false);  // as a fresh run starts
  h.prefs().setInt("load_level", 1);
  open("Play", 3);
  // The device keeps its mutes from scene to scene. Without the unmuting above, this would pass on
  // what the home screen left behind.
  EXPECT_TRUE(device->groupMuted(ink::AudioGroup::Music)) << "the level shell applies the switch";
  EXPECT_FALSE(device->groupMuted(ink::AudioGroup::Effects));
  auto* music = component<ink::AudioSource>("001 Ramp/MainUI/Audio/Music");
  ASSERT_NE(music, nullptr);
  // The source must hold a voice, so that the silence below comes from the muted group and not
  // from music that never started.
  ASSERT_NE(music->voice(), 0u);
  EXPECT_EQ(device->outputVolume(music->voice()), 0.f);
}

TEST_F(Home, EffectsSwitchMutesEffectsAndComesBack) {
  open("Home");
  click("Canvas/Top/Effects/On");
  h.run(1);
  EXPECT_EQ(h.prefs().getInt("AudioEffects"), 1);
  EXPECT_TRUE(device->groupMuted(ink::AudioGroup::Effects));
  EXPECT_FALSE(device->groupMuted(ink::AudioGroup::Music));
  EXPECT_FALSE(shown("Audio/Effects"));
  EXPECT_TRUE(shown("Canvas/Top/Effects/Off"));
  // On and Off are separate buttons that replace each other. click() fails on a button that is not
  // usable, so this also proves that Off takes presses.
  click("Canvas/Top/Effects/Off");
  h.run(1);
  EXPECT_EQ(h.prefs().getInt("AudioEffects"), 0);
  EXPECT_FALSE(device->groupMuted(ink::AudioGroup::Effects));
  EXPECT_TRUE(shown("Audio/Effects"));
  EXPECT_TRUE(shown("Canvas/Top/Effects/On"));
  EXPECT_FALSE(shown("Canvas/Top/Effects/Off"));
}

TEST_F(Home, TheStartSceneAppliesStoredSwitchesBeforeAnyMenu) {
  h.prefs().setInt("Music", 1);
  h.prefs().setInt("AudioEffects", 1);
  open("Start");
  EXPECT_TRUE(device->groupMuted(ink::AudioGroup::Music));
  EXPECT_TRUE(device->groupMuted(ink::AudioGroup::Effects));
}

}  // namespace
}  // namespace inkfall
