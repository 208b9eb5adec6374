// The goal zone and the win countdown: the 3-2-1 course of a box resting in the zone, a box that
// leaves, a second box, and the timed win sequence.
#include "play/basic_mode_gc.h"

#include <gtest/gtest.h>

#include <optional>

#include "play/target.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;
using testing::LevelOptions;

constexpr double kFrame = 1.0 / 60;

LevelOptions boxInZone() {
  LevelOptions o;
  o.boxAt = {3, -3.6f};  // resting on the ground inside the goal zone
  return o;
}

ink::Collision tagged(const char* tag) {
  ink::Collision c;
  c.tag = tag;
  return c;
}

// One frame of what the player sees and hears.
struct Seen {
  double clock;
  float value;
  std::string digit;
  bool digitOn;
  bool countSound;
  bool drawing;
  bool fireworks;
  bool winPanel;
  bool fireSound;
  bool winMusic;
  bool music;
};

Seen look(LevelFixture& fx) {
  return {fx.clock(),
          fx.gc->shownValue(),
          fx.countTimeLabel->text,
          fx.countTimeLabel->enabled(),
          fx.countTimeAudio->enabled(),
          fx.draw->enabled(),
          fx.phaoHoa->activeSelf(),
          fx.winGame->activeSelf(),
          fx.fireWork->isPlaying(),
          fx.musicWin->isPlaying(),
          fx.musicIngame->enabled()};
}

TEST(Target, CountsOnlyBoxCheckColliders) {
  LevelFixture fx;
  fx.run(2);
  fx.target->onTriggerEnter(tagged("Line"));
  EXPECT_FALSE(fx.target->beginCountTime);
  fx.target->onTriggerEnter(tagged("BoxCheck"));
  EXPECT_TRUE(fx.target->beginCountTime);
  EXPECT_DOUBLE_EQ(fx.target->timeLine, fx.clock());
  fx.target->onTriggerExit(tagged("Untagged"));
  EXPECT_TRUE(fx.target->beginCountTime);
  fx.target->onTriggerExit(tagged("BoxCheck"));
  EXPECT_FALSE(fx.target->beginCountTime);
}

TEST(BasicModeGC, StartHidesTheFireworks) {
  LevelFixture fx;
  fx.run(1);
  EXPECT_FALSE(fx.phaoHoa->activeSelf());
  EXPECT_FALSE(fx.countTimeLabel->enabled());
  EXPECT_FLOAT_EQ(fx.gc->shownValue(), 3);
}

// A box resting in the zone from t0, through the physics: the whole course of a won level.
TEST(BasicModeGC, BoxRestingInTheZoneWinsAfterTheCountReachesOne) {
  LevelOptions o = boxInZone();
  LevelFixture fx(o);
  fx.fireWork->loop = true;  // so that only the sequence's stop silences it
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.target->beginCountTime; }, 10));
  double t0 = fx.target->timeLine;

  std::vector<Seen> frames;
  for (int i = 0; i < 60 * 10; ++i) {
    fx.run(1);
    frames.push_back(look(fx));
  }
  auto firstWhere = [&](auto pred) -> std::optional<size_t> {
    for (size_t i = 0; i < frames.size(); ++i)
      if (pred(frames[i])) return i;
    return std::nullopt;
  };

  // "3" with its sound, "2" after t0 + 1, "1" after t0 + 2.
  EXPECT_EQ(frames[0].digit, "3");
  EXPECT_TRUE(frames[0].digitOn);
  EXPECT_TRUE(frames[0].countSound);
  auto two = firstWhere([](const Seen& s) { return s.digit == "2"; });
  auto one = firstWhere([](const Seen& s) { return s.digit == "1"; });
  ASSERT_TRUE(two && one);
  EXPECT_GT(frames[*two].clock, t0 + 1);
  EXPECT_LE(frames[*two - 1].clock, t0 + 1);
  EXPECT_GT(frames[*one].clock, t0 + 2);
  EXPECT_LE(frames[*one - 1].clock, t0 + 2);
  EXPECT_TRUE(frames[*one].drawing) << "the win fires the frame after the count shows 1";

  // W: the first firing, in the frame after "1" appeared (not at t0 + 3).
  size_t w = *one + 1;
  EXPECT_FALSE(frames[w].drawing);
  EXPECT_TRUE(frames[w].fireSound);
  double W = frames[w].clock;
  auto zero = firstWhere([](const Seen& s) { return s.digit == "0"; });
  ASSERT_TRUE(zero);
  EXPECT_GT(frames[*zero].clock, t0 + 3);
  EXPECT_LE(frames[*zero - 1].clock, t0 + 3);
  EXPECT_FLOAT_EQ(frames[*zero].value, 0);

  auto at = [&](double t) -> const Seen& {
    for (const Seen& s : frames)
      if (s.clock >= t - 1e-9) return s;
    return frames.back();
  };
  // W + 0.5: digit and its sound off, fireworks shown.
  EXPECT_TRUE(at(W + 0.5 - kFrame).digitOn);
  EXPECT_FALSE(at(W + 0.5).digitOn);
  EXPECT_FALSE(at(W + 0.5).countSound);
  EXPECT_FALSE(at(W + 0.5 - kFrame).fireworks);
  EXPECT_TRUE(at(W + 0.5).fireworks);
  // W + 1.5: the win panel, the win music, the background music off.
  EXPECT_FALSE(at(W + 1.5 - kFrame).winPanel);
  EXPECT_TRUE(at(W + 1.5).winPanel);
  EXPECT_TRUE(at(W + 1.5).winMusic);
  EXPECT_TRUE(at(W + 1.5 - kFrame).music);
  EXPECT_FALSE(at(W + 1.5).music);
  // W + 4.8: the firework sound stops.
  EXPECT_TRUE(at(W + 4.8 - kFrame).fireSound);
  EXPECT_FALSE(at(W + 4.8).fireSound);
  // W + 7: the background music comes back.
  EXPECT_FALSE(at(W + 7 - kFrame).music);
  EXPECT_TRUE(at(W + 7).music);

  // Won: the count stays at 0 and nothing fires again.
  EXPECT_FLOAT_EQ(frames.back().value, 0);
  EXPECT_FLOAT_EQ(fx.gc->countedSeconds(), 3);
  EXPECT_FALSE(frames.back().fireSound);
}

TEST(BasicModeGC, WinFiresInEveryFrameWhileTheCountShowsOne) {
  LevelFixture fx;
  fx.run(2);
  fx.target->onTriggerEnter(tagged("BoxCheck"));
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.gc->shownValue() == 1; }, 200));
  size_t base = fx.scene().timers().size();
  int firings = 0;
  while (fx.gc->shownValue() == 1) {  // each frame from here fires once, the last one included
    fx.run(1);
    ++firings;
    // Four more timed steps per firing; none is due before half a second.
    if (firings < 25)
      EXPECT_EQ(fx.scene().timers().size(), base + 4 * size_t(firings)) << "firing " << firings;
  }
  EXPECT_NEAR(firings, 60, 2) << "about a second of frames";
  EXPECT_FLOAT_EQ(fx.gc->shownValue(), 0);
  // Two seconds on, every firing still has its 4.8 s and 7 s steps waiting, and no more came.
  fx.run(120);
  EXPECT_EQ(fx.scene().timers().size(), base + 2 * size_t(firings));
}

TEST(BasicModeGC, BoxLeavingAfterOneAndAHalfSecondsResetsTheCount) {
  LevelOptions o = boxInZone();
  LevelFixture fx(o);
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.target->beginCountTime; }, 10));
  double t0 = fx.target->timeLine;
  std::vector<std::string> shown;
  while (fx.clock() < t0 + 1.5) {
    fx.run(1);
    if (shown.empty() || shown.back() != fx.countTimeLabel->text)
      shown.push_back(fx.countTimeLabel->text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2"}));
  EXPECT_TRUE(fx.countTimeLabel->enabled());

  fx.box->transform().setPosition(ink::Vec2(-3, -3.6f));  // out of the zone
  ASSERT_TRUE(fx.h().runUntil([&] { return !fx.target->beginCountTime; }, 5));
  fx.run(1);
  EXPECT_EQ(fx.countTimeLabel->text, "3");
  EXPECT_FALSE(fx.countTimeLabel->enabled());
  EXPECT_FALSE(fx.countTimeAudio->enabled());
  EXPECT_FLOAT_EQ(fx.gc->shownValue(), 3);
  EXPECT_FLOAT_EQ(fx.gc->countedSeconds(), 0);
  fx.run(5 * 60);
  EXPECT_FALSE(fx.winGame->activeSelf());
  EXPECT_TRUE(fx.draw->enabled());

  // Back in: a fresh count from "3", timed from the new entry.
  fx.box->transform().setPosition(ink::Vec2(3, -3.6f));
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.target->beginCountTime; }, 5));
  double t1 = fx.target->timeLine;
  fx.run(1);
  EXPECT_EQ(fx.countTimeLabel->text, "3");
  EXPECT_TRUE(fx.countTimeLabel->enabled());
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.countTimeLabel->text == "2"; }, 120));
  EXPECT_GT(fx.clock(), t1 + 1);
  EXPECT_LE(fx.clock(), t1 + 1 + kFrame + 1e-9);
}

// A second box entering moves t0 without resetting the value: the next step comes the counted
// seconds plus one after that entry.
TEST(BasicModeGC, SecondBoxEntryMovesTheCountdownOrigin) {
  LevelFixture fx;
  fx.run(2);
  fx.target->onTriggerEnter(tagged("BoxCheck"));
  double t0 = fx.clock();
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.clock() >= t0 + 1.5; }, 200));
  ASSERT_EQ(fx.countTimeLabel->text, "2");
  fx.target->onTriggerEnter(tagged("BoxCheck"));
  double t1 = fx.clock();
  fx.run(1);
  EXPECT_EQ(fx.countTimeLabel->text, "2") << "the shown value is kept";
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.countTimeLabel->text == "1"; }, 300));
  EXPECT_GT(fx.clock(), t1 + 2) << "one second plus the second already counted";
  EXPECT_LE(fx.clock(), t1 + 2 + kFrame + 1e-9);

  fx.target->onTriggerExit(tagged("BoxCheck"));  // either box leaving ends it
  fx.run(1);
  EXPECT_FLOAT_EQ(fx.gc->shownValue(), 3);
  EXPECT_FALSE(fx.countTimeLabel->enabled());
}

TEST(BasicModeGC, BoxLeavingDuringTheFiringSecondStillWins) {
  LevelFixture fx;
  fx.run(2);
  fx.target->onTriggerEnter(tagged("BoxCheck"));
  ASSERT_TRUE(fx.h().runUntil([&] { return !fx.draw->enabled(); }, 300));
  double W = fx.clock();
  fx.run(10);
  fx.target->onTriggerExit(tagged("BoxCheck"));
  fx.run(1);
  EXPECT_FLOAT_EQ(fx.gc->shownValue(), 3) << "firing stops at once";
  size_t pending = fx.scene().timers().size();
  fx.run(1);
  EXPECT_EQ(fx.scene().timers().size(), pending) << "no new firing";
  ASSERT_TRUE(fx.h().runUntil([&] { return fx.winGame->activeSelf(); }, 200));
  EXPECT_NEAR(fx.clock(), W + 1.5, kFrame + 1e-9);
}

TEST(BasicModeGC, WinStopsTheStrokeCount) {
  LevelFixture fx;
  fx.run(2);
  fx.target->onTriggerEnter(tagged("BoxCheck"));
  ASSERT_TRUE(fx.h().runUntil([&] { return !fx.draw->enabled(); }, 300));
  uint64_t f = fx.frame();
  fx.pressAt(f + 1, {-2, 2});
  fx.releaseAt(f + 2, {-2, 2});
  fx.run(4);
  EXPECT_TRUE(fx.strokes().empty());
  EXPECT_EQ(fx.ui->tempCount, 0);
  EXPECT_EQ(fx.ui->countStar, 3);
}

TEST(BasicModeGC, ElevatorFlags) {
  LevelFixture fx;
  fx.gc->ElevateUp();
  fx.gc->ElevateDown();
  EXPECT_TRUE(fx.gc->up);
  EXPECT_TRUE(fx.gc->down);
  fx.gc->NotElevate();
  EXPECT_FALSE(fx.gc->up);
  EXPECT_FALSE(fx.gc->down);
  EXPECT_TRUE(fx.gc->callOperation("ElevateDown"));
  EXPECT_TRUE(fx.gc->down);
}

}  // namespace
}  // namespace inkfall
