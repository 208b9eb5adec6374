// The pen-claim meter in the small test level: the wait, the fill per frame and what is stored,
// the full bar that offers the claim (also at once for a stored value of 100 or more), the
// claim itself, and the pen read from the meter's name.
#include "rewards/load_pen_claim.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/store/prefs.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;

// A meter as the win panel has it: the bar with its label, the frame image on the meter, the
// claim button, the backdrop, the animator with "claim_pen" and the two sounds.
struct Meter {
  ink::GameObject* object = nullptr;
  LoadPenClaim* meter = nullptr;
  ink::Slider* bar = nullptr;
  ink::Text* label = nullptr;
  ink::Image* frame = nullptr;
  ink::GameObject* button = nullptr;
  ink::GameObject* backdrop = nullptr;
  ink::Animator* anim = nullptr;
  ink::AudioSource* prize = nullptr;

  // A meter made in frame `fx.frame() + 1` for pen `pen`, the level won with `stars`.
  Meter(LevelFixture& fx, int pen, int stars) {
    fx.run(1);
    fx.ui->setEnabled(false);  // the rating stays where the test puts it
    fx.ui->countStar = stars;
    ink::Scene& s = fx.scene();
    object = s.createObject("Meter" + std::string(pen < 10 ? "0" : "") + std::to_string(pen),
                            fx.winGame);
    frame = object->addComponent<ink::Image>();
    anim = object->addComponent<ink::Animator>();
    ink::AnimState claimPen;
    claimPen.name = "claim_pen";
    claimPen.loop = true;
    anim->addState(claimPen);
    ink::GameObject* barObject = s.createObject("Bar", object);
    bar = barObject->addComponent<ink::Slider>();
    bar->minValue = 0;
    bar->maxValue = 100;
    label = s.createObject("Claim", barObject)->addComponent<ink::Text>();
    button = s.createObject("Claim Button", object);
    button->setActive(false);
    backdrop = s.createObject("Backdrop", object);
    backdrop->setActive(false);
    prize = s.createObject("Prize", object)->addComponent<ink::AudioSource>();
    prize->setClip("prize");
    prize->setEnabled(false);
    meter = object->addComponent<LoadPenClaim>();
    meter->slider = bar;
    meter->claim = label;
    meter->claimButton = button;
    meter->blackBackground = backdrop;
    meter->backgroundOFF = frame;
    meter->prizePopup = prize;
    meter->musicWin = fx.musicWin;
    fx.winGame->setActive(true);
  }

  // Runs to the meter's first frame (its start and first update): the frame after its object
  // is first shown.
  void begin(LevelFixture& fx) const {
    ASSERT_TRUE(fx.h().runUntil([&] { return meter->started(); }, 3));
  }

  bool offered() const {
    return button->activeSelf() && backdrop->activeSelf() && !bar->gameObject().activeSelf() &&
           !frame->enabled() && prize->enabled() && anim->isPlaying("claim_pen");
  }
};

int penLoad(LevelFixture& fx) { return fx.prefs().getInt("PenLoad", -1); }

TEST(LoadPenClaim, WaitsThenFillsZeroToTwentyInAHundredFramesStoringTheTargetAtOnce) {
  LevelFixture fx;
  Meter m(fx, 1, 3);
  m.begin(fx);
  const double started = fx.clock();
  EXPECT_EQ(m.meter->penNumber, 1);
  EXPECT_EQ(m.label->text, "0%");
  fx.run(60);  // about a second: still waiting, nothing stored
  EXPECT_FALSE(m.meter->loading());
  EXPECT_EQ(penLoad(fx), -1);
  EXPECT_FLOAT_EQ(m.bar->value(), 0);

  ASSERT_TRUE(fx.h().runUntil([&] { return m.meter->loading(); }, 30));
  EXPECT_GE(fx.clock() - started, 1.2 - 1e-9);
  EXPECT_LT(fx.clock() - started, 1.2 + 1.0 / 60) << "the first frame 1.2 s after the start";
  fx.run(1);  // the first frame of filling stores the whole target
  EXPECT_EQ(penLoad(fx), 20);
  EXPECT_FLOAT_EQ(m.bar->value(), 0.2f);
  EXPECT_EQ(m.label->text, "1%");
  fx.run(98);
  EXPECT_LT(m.bar->value(), 20) << "99 frames";
  EXPECT_EQ(m.label->text, "20%");
  fx.run(1);
  EXPECT_FLOAT_EQ(m.bar->value(), 20) << "100 frames";
  fx.run(20);
  EXPECT_FLOAT_EQ(m.bar->value(), 20) << "it stops at the target";
  EXPECT_EQ(m.label->text, "20%");
  EXPECT_EQ(penLoad(fx), 20);
  EXPECT_FALSE(m.offered());
}

TEST(LoadPenClaim, TheFillDependsOnThePenAndOnThreeStars) {
  struct Case {
    int pen, start, stars, target;
  } cases[] = {{7, 50, 1, 51}, {8, 10, 3, 15}, {3, 0, 2, 5}, {6, 0, 3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pen " + std::to_string(c.pen) + ", " + std::to_string(c.stars) + " stars");
    LevelFixture fx;
    fx.prefs().setInt("PenLoad", c.start);
    Meter m(fx, c.pen, c.stars);
    ASSERT_TRUE(fx.h().runUntil([&] { return m.meter->loading(); }, 100));
    fx.run(60);
    EXPECT_EQ(penLoad(fx), c.target);
    EXPECT_FLOAT_EQ(m.bar->value(), float(c.target));
    EXPECT_EQ(m.label->text, std::to_string(c.target) + "%");
  }
}

TEST(LoadPenClaim, NinetyAndTwentyFillsTheBarAndOffersTheClaimKeepingOneHundredTen) {
  LevelFixture fx;
  fx.prefs().setInt("PenLoad", 90);
  Meter m(fx, 1, 3);
  ASSERT_TRUE(fx.h().runUntil([&] { return m.meter->loading(); }, 100));
  fx.run(49);
  EXPECT_LT(m.bar->value(), 100);
  EXPECT_FALSE(m.offered());
  EXPECT_TRUE(fx.musicWin->enabled());
  fx.run(1);  // 50 frames of 0.2
  EXPECT_FLOAT_EQ(m.bar->value(), 100);
  EXPECT_TRUE(m.offered());
  EXPECT_FALSE(fx.musicWin->enabled());
  fx.run(30);
  EXPECT_FLOAT_EQ(m.bar->value(), 100) << "the bar's range ends at 100";
  EXPECT_TRUE(m.offered());
  EXPECT_EQ(penLoad(fx), 110) << "the target is kept until the claim";
}

TEST(LoadPenClaim, AStoredHundredOrMoreOffersTheClaimInTheFirstFrame) {
  for (int stored : {100, 130}) {
    SCOPED_TRACE(stored);
    LevelFixture fx;
    fx.prefs().setInt("PenLoad", stored);
    Meter m(fx, 2, 1);
    m.begin(fx);
    EXPECT_FALSE(m.meter->loading());
    EXPECT_TRUE(m.offered());
    EXPECT_EQ(penLoad(fx), stored);
  }
}

TEST(LoadPenClaim, TheClaimOwnsAndSelectsThePenEmptiesTheMeterAndRemovesIt) {
  LevelFixture fx;
  fx.prefs().setInt("PenLoad", 95);
  fx.prefs().setInt("Pen", 1);
  Meter m(fx, 3, 3);
  m.begin(fx);
  fx.prefs().setInt("ClaimPen", 3);  // after the HUD's start, which records its own value
  ASSERT_TRUE(fx.h().runUntil([&] { return m.offered(); }, 200)) << "95 + 10 fills the bar";
  ASSERT_TRUE(m.meter->loading());
  ink::Handle<ink::GameObject> object(m.object);
  m.meter->ClaimPen();
  EXPECT_FALSE(m.backdrop->activeSelf());
  fx.run(1);  // the meter's last frame must not store its target again
  EXPECT_FALSE(object) << "the meter is gone";
  EXPECT_EQ(fx.prefs().getInt("Pen3"), 1);
  EXPECT_EQ(fx.prefs().getInt("Pen"), 3);
  EXPECT_EQ(penLoad(fx), 0);
  EXPECT_EQ(fx.prefs().getInt("ClaimPen"), 4);
}

TEST(LoadPenClaim, LeavingDuringTheWaitStoresNothing) {
  LevelFixture fx;
  fx.prefs().setInt("PenLoad", 40);
  Meter m(fx, 1, 3);
  fx.run(60);
  m.object->setActive(false);  // the screen is left (its timer goes with it)
  m.object->setActive(true);
  fx.run(120);
  EXPECT_EQ(penLoad(fx), 40);
  EXPECT_FALSE(m.meter->loading());
}

TEST(LoadPenClaim, ThePenIsTheNumberAtPositionsFiveAndSix) {
  struct Case {
    const char* name;
    int pen;
  } cases[] = {{"Meter07", 7}, {"Meter01", 1},  {"Meter12", 12},     {"Meter7", 0},
               {"MeterA7", 0}, {"Pen 07 x", 0}, {"Meter09 (Pen)", 9}};
  for (const Case& c : cases) EXPECT_EQ(LoadPenClaim::penNumberFromName(c.name), c.pen) << c.name;
}

}  // namespace
}  // namespace inkfall
