// The mode cards of the home screen: the centred card's name and button, and the star locks
// with their thresholds (30 basic stars; 90 basic and collect-wood stars; 150 from the first
// three modes) and flags.
#include <gtest/gtest.h>

#include "menus/menu_support.h"
#include "menus/select_mode.h"
#include "platform/store/prefs.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_animator.h"

namespace inkfall {
namespace {

// The tests store stars and unlock flags in the prefs, open the home screen and look at the lock,
// button and name of the cards on this strip. Stars decide whether a lock can be pressed; pressing
// it stores the mode's flag; the flag takes the lock away, and the card can then be played while
// it is centred. Prefs are therefore written before open(), and moves between cards go through
// centre(), which gives the strip time to settle.
constexpr const char* kStrip = "Canvas/Modes/Strip";

class Modes : public testing::MenuTest {
 protected:
  SelectMode* cards() { return component<SelectMode>(kStrip); }
  std::string card(const char* name) { return std::string(kStrip) + "/" + name; }
  ink::Button* lockButton(const char* name) { return component<ink::Button>(card(name) + "/Lock"); }
  // Returns whether the lock takes a press, and on each call also checks that its button and
  // animator are switched together.
  bool pressable(const char* name) {
    ink::Button* b = lockButton(name);
    ink::Animator* a = component<ink::Animator>(card(name) + "/Lock");
    EXPECT_EQ(b->enabled(), a->enabled()) << "the lock animates exactly when it can be pressed";
    return b->usable();
  }
  // Spreads `stars` over the levels of `mode` (3 a level, the rest on the next one).
  void giveStars(int mode, int stars, int firstLevel = 1) {
    // For example, 29 stars give levels 1 to 9 three each and level 10 two. Higher levels are not
    // cleared, so stars stored earlier beyond that point still count.
    for (int n = firstLevel; stars > 0; ++n) {
      int s = std::min(stars, 3);
      h.prefs().setInt("M" + std::to_string(mode) + "StarLevel" + std::to_string(n), s);
      stars -= s;
    }
  }
  // `index` must be 0 to 3. NextPage changes nothing on the last card, so the first loop would
  // never end for a larger one.
  void centre(int index) {
    while (cards()->modeNumber < index) cards()->NextPage();
    while (cards()->modeNumber > index) cards()->BackPage();
    // Two seconds at 60 frames a second, for the strip to come to rest before buttons and names
    // are read.
    h.run(120);
  }
};

TEST_F(Modes, CollectWoodOpensAtThirtyBasicStars) {
  struct Case {
    int stars;
    bool pressable;
  };
  for (Case c : {Case{0, false}, Case{29, false}, Case{30, true}, Case{31, true}}) {
    SCOPED_TRACE(c.stars);
    // The store outlasts each open(), so all 90 basic levels are zeroed first and no case depends
    // on the one before.
    for (int n = 1; n <= 90; ++n) h.prefs().setInt("M1StarLevel" + std::to_string(n), 0);
    giveStars(1, c.stars);
    open("Home");
    EXPECT_EQ(label(card("Collect Wood") + "/Lock/Stars"), std::to_string(c.stars) + "/30");
    EXPECT_EQ(pressable("Collect Wood"), c.pressable);
    EXPECT_TRUE(shown(card("Collect Wood") + "/Lock"));
  }
}

TEST_F(Modes, EveryBasicLevelCountsAndSpaceStarsCountNowhere) {
  h.prefs().setInt("M1StarLevel90", 3);
  // These 60 stars must show up in none of the three counts, not even the one on the Space card
  // itself.
  for (int n = 1; n <= 20; ++n) h.prefs().setInt("M4StarLevel" + std::to_string(n), 3);
  open("Home");
  EXPECT_EQ(label(card("Collect Wood") + "/Lock/Stars"), "3/30");
  EXPECT_EQ(label(card("Water") + "/Lock/Stars"), "3/90");
  EXPECT_EQ(label(card("Space") + "/Lock/Stars"), "3/150");
}

TEST_F(Modes, WaterCountsBasicAndCollectWoodStarsEvenWithCollectWoodNeverOpened) {
  // 60 basic and 30 collect-wood stars make exactly the 90 that Water asks for. Space has the same
  // 90 until the third mode adds 60, which makes 150.
  giveStars(1, 60);
  giveStars(2, 30);
  open("Home");
  EXPECT_EQ(label(card("Water") + "/Lock/Stars"), "90/90");
  EXPECT_TRUE(pressable("Water"));
  EXPECT_TRUE(pressable("Collect Wood"));
  EXPECT_EQ(label(card("Space") + "/Lock/Stars"), "90/150");
  EXPECT_FALSE(pressable("Space"));
  giveStars(3, 60);
  open("Home");
  EXPECT_EQ(label(card("Space") + "/Lock/Stars"), "150/150");
  EXPECT_TRUE(pressable("Space"));
}

TEST_F(Modes, AFlagOtherThanZeroOrOneNeitherOpensNorArmsTheLock) {
  giveStars(1, 90);
  // 2 is neither unset (0) nor open (1): the lock stays up and cannot be pressed, though 90 stars
  // are far above the 30 needed. The count is not capped at the threshold.
  h.prefs().setInt("UnlockMode2", 2);
  open("Home");
  EXPECT_TRUE(shown(card("Collect Wood") + "/Lock"));
  EXPECT_FALSE(pressable("Collect Wood"));
  EXPECT_EQ(label(card("Collect Wood") + "/Lock/Stars"), "90/30");
}

TEST_F(Modes, PressingAnArmedLockPlaysTheUnlockMomentThenTheCardIsPlayable) {
  giveStars(1, 30);
  open("Home");
  ASSERT_TRUE(pressable("Collect Wood"));
  EXPECT_FALSE(shown(card("Collect Wood") + "/Play")) << "no Play band under a lock";
  centre(1);
  EXPECT_FALSE(component<ink::Button>(card("Collect Wood"))->interactable)
      << "a locked card's button stays off even when centred";
  click(card("Collect Wood") + "/Lock");
  // The flag is stored at the press, while the unlock moment is still playing, not at its end.
  EXPECT_EQ(h.prefs().getInt("UnlockMode2"), 1);
  StarUnlockMode* lock = component<StarUnlockMode>(card("Collect Wood"));
  EXPECT_TRUE(lock->unlocking());
  EXPECT_TRUE(component<ink::AudioSource>("Audio/Effects/Unlock")->isPlaying());
  // During the moment the lock is still there and the card cannot be played yet.
  h.run(20);
  EXPECT_TRUE(shown(card("Collect Wood") + "/Lock"));
  EXPECT_FALSE(component<ink::Button>(card("Collect Wood"))->interactable);
  EXPECT_FALSE(lockButton("Collect Wood")->usable()) << "one press opens it";
  // int() may drop part of a frame, so two more are added to be sure of passing the end of the
  // moment.
  h.run(int(StarUnlockMode::kUnlockSeconds * 60) + 2);
  EXPECT_FALSE(lock->unlocking());
  EXPECT_FALSE(shown(card("Collect Wood") + "/Lock"));
  EXPECT_TRUE(shown(card("Collect Wood") + "/Play"));
  EXPECT_EQ(label(card("Collect Wood") + "/Play/Label"), "Play");
  EXPECT_TRUE(component<ink::Button>(card("Collect Wood"))->interactable);

  // It stays open on the next visit, its band saying Play; the card opens its mode.
  open("Home");
  EXPECT_FALSE(shown(card("Collect Wood") + "/Lock"));
  EXPECT_TRUE(shown(card("Collect Wood") + "/Play"));
  // The lock is hidden by now, but label() finds inactive objects too, and the text is still
  // filled in.
  EXPECT_EQ(label(card("Collect Wood") + "/Lock/Stars"), "30/30");
  // Needed before the click: even an open card takes presses only while centred, and click() fails
  // on an unusable button.
  centre(1);
  EXPECT_TRUE(component<ink::Button>(card("Collect Wood"))->interactable);
  click(card("Collect Wood"));
  EXPECT_TRUE(runUntilScene("Collect Wood"));
}

TEST_F(Modes, ATapOnAClosedLockShakesItAndSaysHowManyStarsAreMissing) {
  giveStars(1, 18);
  open("Home");
  centre(1);
  ink::GameObject* lockObject = object(card("Collect Wood") + "/Lock");
  ink::Vec3 rest = lockObject->transform().localPosition();
  ink::Vec2 at = ink::layoutOf(*lockObject).screenCenter();
  // A real pointer press at the lock's place on the screen, because click() refuses a button that
  // is not usable.
  h.engine().input().mouseDown(at);
  h.run(1);
  h.engine().input().mouseUp(at);
  h.run(1);
  StarUnlockMode* lock = component<StarUnlockMode>(card("Collect Wood"));
  EXPECT_TRUE(lock->shaking());
  EXPECT_TRUE(shown("Canvas/Locked Note"));
  // 30 needed less the 18 given.
  EXPECT_EQ(label("Canvas/Locked Note/Label"), "12 more stars needed");
  EXPECT_TRUE(component<ink::AudioSource>("Audio/Effects/No")->isPlaying());
  h.run(5);
  EXPECT_NE(lockObject->transform().localPosition().x, rest.x) << "it shakes";
  EXPECT_EQ(h.prefs().getInt("UnlockMode2"), 0);
  EXPECT_EQ(h.scene().name(), "Home");

  h.run(int(StarUnlockMode::kNoteSeconds * 60) + 2);
  EXPECT_FALSE(lock->shaking());
  // Compared exactly: the shake must restore the saved position itself, as a small error would add
  // up over repeated taps.
  EXPECT_EQ(lockObject->transform().localPosition().x, rest.x) << "back where it was";
  EXPECT_FALSE(shown("Canvas/Locked Note"));
  EXPECT_EQ(StarUnlockMode::needLine(1), "1 more star needed");
}

TEST_F(Modes, UnlockModeStoresOnlyTheCardsOwnFlag) {
  open("Home");
  struct Case {
    const char* card;
    const char* key;
  };
  for (Case c : {Case{"Collect Wood", "UnlockMode2"}, Case{"Water", "UnlockMode3"},
                 Case{"Space", "UnlockMode4"}}) {
    SCOPED_TRACE(c.card);
    // No stars are stored in this test, so UnlockMode() itself does not ask for them; that is left
    // to the lock's button.
    component<StarUnlockMode>(card(c.card))->UnlockMode();
    EXPECT_EQ(h.prefs().getInt(c.key), 1);
  }
  StarUnlockMode* odd = component<StarUnlockMode>(card("Water"));
  // No card has this number, so the call must store nothing rather than make up a key from it.
  odd->mode = 7;
  odd->UnlockMode();
  EXPECT_FALSE(h.prefs().hasKey("UnlockMode7"));
}

TEST_F(Modes, OnlyTheCentredCardShowsItsNameAndTakesPresses) {
  // All locks are opened first, since a locked card's button stays off even when centred and the
  // comparison below would fail.
  for (const char* key : {"UnlockMode2", "UnlockMode3", "UnlockMode4"}) h.prefs().setInt(key, 1);
  open("Home", 120);
  // The two lists pair up by index and differ in wording: the card object "Space" goes with the
  // name object "Gravity".
  const char* names[] = {"Origin", "Woods", "Water", "Gravity"};
  const char* cardNames[] = {"Basic", "Collect Wood", "Water", "Space"};
  EXPECT_EQ(cards()->modeNumber, 0) << "the first frame's snap replaces the initial 1";
  for (int centred : {0, 1, 2, 3, 2, 0}) {
    SCOPED_TRACE(centred);
    centre(centred);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(shown(std::string("Canvas/Name/") + names[i]), i == centred);
      EXPECT_EQ(component<ink::Button>(card(cardNames[i]))->interactable, i == centred);
    }
  }
  cards()->NextPage();
  cards()->NextPage();
  cards()->NextPage();
  centre(3);
  cards()->NextPage();
  EXPECT_EQ(cards()->modeNumber, 3) << "NextPage on the last card changes nothing";
}

TEST_F(Modes, ADraggedStripSnapsToTheCardUnderTheRelease) {
  open("Home", 60);
  ink::Scrollbar* bar = component<ink::Scrollbar>("Canvas/Modes");
  // Four cards 520 pixels apart: 1560 pixels of travel, one card every 520.
  ASSERT_NEAR(bar->travelPixels(), 1560.f, 1.f);
  // Input is queued by absolute frame number: press at f + 1, moves from f + 2 to f + 11, release
  // at f + 12.
  uint64_t f = h.engine().time().frame;
  h.pressAt(f + 1, {900, 360});
  for (int i = 1; i <= 10; ++i) h.moveAt(f + 1 + i, {900.f - 60.f * i, 360});
  h.releaseAt(f + 12, {300, 360});
  h.run(240);
  // The pointer travels 600 pixels left, about 1.15 cards of 520, so card 1 is the nearest. Four
  // cards have stops at 0, 1/3, 2/3 and 1.
  EXPECT_EQ(cards()->modeNumber, 1);
  EXPECT_NEAR(bar->value(), 1.f / 3.f, 0.002f);
  EXPECT_TRUE(shown("Canvas/Name/Woods"));
  // The release at the end of a drag must not count as a press on a card, which could have left
  // this scene.
  EXPECT_EQ(h.scene().name(), "Home");
}

}  // namespace
}  // namespace inkfall
