// Collect-wood levels: the count of wood in the truck's load zone and when it starts and stops
// the countdown, the countdown's digit kept on through the firing second, and the knock.
#include "play/collect_wood.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;
using testing::LevelOptions;

LevelOptions collectWood() {
  LevelOptions o;
  o.collectWood = true;
  return o;
}

ink::Collision tagged(const char* tag) {
  ink::Collision c;
  c.tag = tag;
  return c;
}

// A collect-wood level with `pieces` pieces of wood (tagged "Wood", each with a WoodBlock),
// started.
struct Woodpile {
  explicit Woodpile(int pieces) {
    for (int i = 0; i < pieces; ++i) {
      ink::GameObject* o = fx.scene().createObject("Wood " + std::to_string(i), fx.root);
      o->tag = "Wood";
      blocks.push_back(o->addComponent<WoodBlock>());
    }
    if (pieces == 0) {  // a piece without the tag, so that something can still enter
      blocks.push_back(fx.scene().createObject("Stray", fx.root)->addComponent<WoodBlock>());
    }
    fx.run(1);
  }
  LevelFixture fx{collectWood()};
  std::vector<WoodBlock*> blocks;
};

TEST(WoodBlock, CountsEntriesAndExitsOfTheTruckAgainstItsShareOfTheWood) {
  // '+' an entry into the load zone, '-' an exit; after each, whether the countdown runs.
  struct Case {
    int pieces;
    const char* moves;
    const char* counting;
  };
  const Case cases[] = {
      {0, "+", "n"},               // the count is never 0 after an entry
      {3, "+++-", "nnyn"},         // all three needed
      // a fifth and sixth overlap change nothing; exits back to 4 keep it, to 3 stop it
      {4, "++++++---", "nnnyyyyyn"},
      {5, "+++-", "nnyn"},         // more than half: three; stops at two
      {7, "++++-", "nnnyn"},       // four of seven
      {10, "++++++-", "nnnnnyn"},  // six of ten
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pieces) + " pieces, " + c.moves);
    Woodpile pile(c.pieces);
    WoodBlock* piece = pile.blocks.front();
    EXPECT_EQ(piece->woodMax, c.pieces);
    int count = 0;
    for (size_t i = 0; c.moves[i]; ++i) {
      if (c.moves[i] == '+') {
        piece->onTriggerEnter(tagged("Truck"));
        ++count;
      } else {
        piece->onTriggerExit(tagged("Truck"));
        --count;
      }
      EXPECT_EQ(pile.fx.woodGC->countWood, count) << "after move " << i;
      EXPECT_EQ(pile.fx.woodGC->beginCountTime, c.counting[i] == 'y') << "after move " << i;
    }
  }
}

TEST(WoodBlock, OnlyTheTrucksZoneCounts) {
  Woodpile pile(1);
  pile.blocks[0]->onTriggerEnter(tagged("Target"));
  pile.blocks[0]->onTriggerEnter(tagged("Untagged"));
  EXPECT_EQ(pile.fx.woodGC->countWood, 0);
  EXPECT_FALSE(pile.fx.woodGC->beginCountTime);
  pile.blocks[0]->onTriggerEnter(tagged("Truck"));
  EXPECT_TRUE(pile.fx.woodGC->beginCountTime);
  EXPECT_DOUBLE_EQ(pile.fx.woodGC->timeLine, pile.fx.clock());
}

TEST(WoodCount, ShowsTheWoodInTheTruckAgainstTheWoodNeeded) {
  for (auto [pieces, needed] : {std::pair{3, 3}, {4, 4}, {5, 3}, {7, 4}, {10, 6}}) {
    SCOPED_TRACE(pieces);
    Woodpile pile(pieces);
    auto* label = pile.fx.scene().createObject("Wood Count", pile.fx.mainUI)
                      ->addComponent<ink::Text>();
    label->gameObject().addComponent<WoodCount>();
    pile.fx.run(2);
    EXPECT_EQ(label->text, "0 / " + std::to_string(needed));
    for (int i = 0; i <= pieces; ++i) pile.blocks[0]->onTriggerEnter(tagged("Truck"));
    pile.fx.run(1);
    EXPECT_EQ(label->text, std::to_string(pieces) + " / " + std::to_string(needed))
        << "an extra overlap shows no more wood than there is";
  }
}

// Ten pieces, six in: "3", and "2" after a second; a seventh entering 1.5 s into the countdown
// stamps the time again, so "1" comes two seconds after that entry, not one.
TEST(CollectWoodGC, AnEntryAboveTheThresholdRetimesTheNextDigit) {
  Woodpile pile(10);
  LevelFixture& fx = pile.fx;
  for (int i = 0; i < 6; ++i) pile.blocks[i]->onTriggerEnter(tagged("Truck"));
  double t0 = fx.clock();
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.clock() >= t0 + 1.5; }, 600));
  EXPECT_EQ(fx.countTimeLabel->text, "2");
  pile.blocks[6]->onTriggerEnter(tagged("Truck"));
  double t1 = fx.clock();
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.countTimeLabel->text == "1"; }, 600));
  EXPECT_GT(fx.clock(), t1 + 2);
  EXPECT_LE(fx.clock(), t1 + 2 + 1.0 / 30);
}

// Unlike the goal zone, the countdown step switches the digit and its sound on again while the
// count shows 1 (the firing second; the win sequence's 0.5 s steps switch them off again later
// in each frame), and no longer once the count reaches 0.
TEST(CollectWoodGC, TheDigitIsSwitchedOnThroughTheFiringSecondAndTheWinComes) {
  Woodpile pile(3);
  LevelFixture& fx = pile.fx;
  for (WoodBlock* piece : pile.blocks) piece->onTriggerEnter(tagged("Truck"));
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.woodGC->shownValue() == 1; }, 600));
  double fired = fx.clock();
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.clock() > fired + 0.6; }, 240));
  EXPECT_EQ(fx.woodGC->shownValue(), 1);
  EXPECT_FALSE(fx.countTimeLabel->enabled()) << "the sequence's 0.5 s step ran last";
  EXPECT_FALSE(fx.draw->enabled()) << "the win stops drawing";
  fx.woodGC->CountTimeWin();
  EXPECT_TRUE(fx.countTimeLabel->enabled()) << "on again while the value is above 0";
  EXPECT_TRUE(fx.countTimeAudio->enabled());
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.woodGC->shownValue() == 0; }, 360));
  fx.woodGC->CountTimeWin();
  EXPECT_FALSE(fx.countTimeLabel->enabled()) << "at 0 nothing switches it on";
  fx.run(60);
  EXPECT_FALSE(fx.countTimeLabel->enabled());
  EXPECT_FALSE(fx.countTimeAudio->enabled());
  EXPECT_TRUE(fx.winGame->activeSelf());
}

// A piece of wood or a box knocks at most once per half second, with knock 1 or 2, never 0.
TEST(Knock, AtMostOncePerHalfSecondOnChildOneOrTwo) {
  for (bool wood : {true, false}) {
    SCOPED_TRACE(wood ? "WoodBlock" : "Box");
    LevelFixture fx(collectWood());
    ink::GameObject* o = fx.scene().createObject("Piece", fx.root);
    double* timeLine = nullptr;
    ink::Component* piece = nullptr;
    if (wood) {
      auto* w = o->addComponent<WoodBlock>();
      timeLine = &w->timeLine;
      piece = w;
    } else {
      auto* b = o->addComponent<Box>();
      timeLine = &b->timeLine;
      piece = b;
    }
    fx.run(40);  // the clock well past 0.5 s
    std::vector<ink::AudioSource*> knocks;
    for (size_t i = 0; i < 3; ++i)
      knocks.push_back(fx.woodAudios->child(i)->getComponent<ink::AudioSource>());
    auto played = [&] { return knocks[1]->isPlaying() || knocks[2]->isPlaying(); };

    piece->onCollisionExit(tagged("Ground"));
    double first = fx.clock();
    EXPECT_DOUBLE_EQ(*timeLine, first);
    EXPECT_TRUE(played());
    fx.run(18);  // 0.3 s later: too soon
    piece->onCollisionExit(tagged("Ground"));
    EXPECT_DOUBLE_EQ(*timeLine, first);
    fx.run(14);  // 0.53 s after the first
    for (auto* k : knocks) k->Stop();
    piece->onCollisionExit(tagged("Ground"));
    EXPECT_DOUBLE_EQ(*timeLine, fx.clock());
    EXPECT_TRUE(played());
    EXPECT_FALSE(knocks[0]->isPlaying());
  }
}

}  // namespace
}  // namespace inkfall
