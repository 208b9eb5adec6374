// Tutorials: the hint sets and their completion mark across plays, and the hand's path.
#include "rewards/tutorial.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/store/prefs.h"
#include "play/level_proof.h"
#include "save/keys.h"
#include "support/harness.h"

namespace inkfall {
namespace {

// A level with a win panel, two hints that go at the first touch, one that stays to the win,
// and an object the tutorial does not own. `noOFF` is written as given.
std::string tutorialScene(const std::string& noOFF) {
  return R"({"objects": [
    {"name": "Level", "children": [
      {"name": "WinPanel", "active": false},
      {"name": "Tutorial", "components": [
        {"type": "Tutorial", "tuto": ["Level/Hand", "Level/Tip"], "noOFF": )" +
         noOFF + R"(, "win": "Level/WinPanel", "level": 7}]},
      {"name": "Hand"}, {"name": "Tip"}, {"name": "Goal Line"}, {"name": "Floor"}
    ]}
  ]})";
}

class TutorialPlay : public ::testing::Test {
 protected:
  void open(const std::string& noOFF = R"(["Level/Goal Line"])") {
    std::string error;
    ASSERT_TRUE(h.loadSceneJson(tutorialScene(noOFF), &error)) << error;
    h.run(1);  // the start step runs
  }
  bool present(const char* name) { return h.find(std::string("Level/") + name) != nullptr; }
  void touch() {
    uint64_t f = h.engine().time().frame + 1;
    h.pressAt(f, {400, 300});
    h.releaseAt(f + 3, {400, 300});
    h.run(1);
  }
  void win() {
    h.find("Level")->findChild("WinPanel")->setActive(true);
    h.run(1);
  }
  int mark() { return h.prefs().getInt(keys::tutorial(7), 0); }

  ink::testing::Harness h;
};

TEST_F(TutorialPlay, FirstPlayShowsHintsUntilTouchAndTheGoalLineUntilTheWin) {
  open();
  EXPECT_TRUE(present("Hand"));
  EXPECT_TRUE(present("Tip"));
  EXPECT_TRUE(present("Goal Line"));
  h.run(30);
  EXPECT_TRUE(present("Hand")) << "nothing goes before the player touches the screen";

  touch();
  EXPECT_FALSE(present("Hand"));
  EXPECT_FALSE(present("Tip"));
  EXPECT_TRUE(present("Goal Line"));
  h.run(60);
  EXPECT_TRUE(present("Goal Line")) << "the goal line stays until the win";
  EXPECT_EQ(mark(), 0);

  win();
  EXPECT_FALSE(present("Goal Line"));
  EXPECT_EQ(mark(), 5);
  EXPECT_TRUE(present("Floor"));
}

TEST_F(TutorialPlay, SecondPlayStartsWithoutTheTutorial) {
  h.prefs().setInt(keys::tutorial(7), 5);
  open();
  EXPECT_FALSE(present("Hand"));
  EXPECT_FALSE(present("Tip"));
  EXPECT_FALSE(present("Goal Line"));
  EXPECT_TRUE(present("Floor"));
}

TEST_F(TutorialPlay, AnotherLevelsMarkDoesNotSkipThisOne) {
  h.prefs().setInt(keys::tutorial(8), 5);
  open();
  EXPECT_TRUE(present("Hand"));
  EXPECT_TRUE(present("Goal Line"));
}

TEST_F(TutorialPlay, EmptyNoOffListRemovesOnlyTheTouchHints) {
  // Won without a touch first: the win removes the touch hints too, and marks the tutorial.
  open("[]");
  win();
  EXPECT_FALSE(present("Hand"));
  EXPECT_FALSE(present("Tip"));
  EXPECT_TRUE(present("Goal Line")) << "not the tutorial's to remove";
  EXPECT_EQ(mark(), 5);

  // The next play skips: again only the touch hints go.
  open("[]");
  EXPECT_FALSE(present("Hand"));
  EXPECT_FALSE(present("Tip"));
  EXPECT_TRUE(present("Goal Line"));
}

// Level 1 as a new player meets it: the tutorial's hand and tips until the first touch, the
// goal line until the win, the mark once won, and a second play without any of it.
TEST(LevelTutorial, LevelOneTeachesOnceThenGetsOutOfTheWay) {
  ink::testing::Harness h;
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(h.engine(), 1, meta, &err)) << err;
  // The tutorial's parts by name below its object "Tutorial" in the level.
  auto part = [&](const char* name) -> ink::GameObject* {
    ink::GameObject* t = h.find("Tutorial");
    return t ? t->findChild(name) : nullptr;
  };
  {
    LevelRun run(h.engine(), 1);
    ASSERT_TRUE(run.ok()) << run.error();
    run.step();
    EXPECT_NE(part("Hand Path/Hand"), nullptr);
    EXPECT_NE(part("Tip"), nullptr);
    EXPECT_NE(part("Goal"), nullptr);
    run.play(meta.solution);
    bool touched = false;
    while (!run.won() && run.elapsed() < 30) {
      run.step();
      touched = touched || h.engine().input().pointerHeld();
      if (touched) {
        EXPECT_EQ(part("Hand Path"), nullptr) << "gone at the first touch";
        EXPECT_NE(part("Goal"), nullptr) << "kept until the win";
      }
    }
    ASSERT_TRUE(touched);
    ASSERT_TRUE(run.won());
    run.step();
    EXPECT_EQ(part("Goal"), nullptr);
    EXPECT_EQ(h.prefs().getInt(keys::tutorial(1), 0), 5);
  }
  LevelRun again(h.engine(), 1);
  ASSERT_TRUE(again.ok()) << again.error();
  again.step();
  ASSERT_NE(h.find("Tutorial"), nullptr);
  EXPECT_EQ(part("Hand Path"), nullptr);
  EXPECT_EQ(part("Tip"), nullptr);
  EXPECT_EQ(part("Goal"), nullptr);
  EXPECT_NE(h.find("Target"), nullptr) << "the level itself is all there";
}

// ------------------------------------------------------------------ the hand

// Hand, then three path points 1 unit apart (right, then up), at 6 units a second: 10 frames
// from point to point at 60 frames a second.
constexpr const char* kHandScene = R"({"objects": [
  {"name": "Path", "position": [2, 1], "components": [{"type": "TutorialDraw", "speed": 6}],
   "children": [
     {"name": "Hand", "position": [5, 5, 3]},
     {"name": "P0", "position": [0, 0, 2]},
     {"name": "P1", "position": [1, 0]},
     {"name": "P2", "position": [1, 1]}
   ]}
]})";

struct HandFrame {
  bool shown;
  ink::Vec3 at;  // relative to the path's object
  int location;
};

class HandPath : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(h.loadSceneJson(kHandScene, &error)) << error;
    path = h.find("Path");
    draw = path->getComponent<TutorialDraw>();
    hand = path->findChild("Hand");
  }
  // Frames from now until `done` holds for the hand (at most `limit`); -1 if it never does.
  int framesUntil(const std::function<bool(const HandFrame&)>& done, int limit = 400) {
    for (int i = 1; i <= limit; ++i) {
      h.run(1);
      if (done(now())) return i;
    }
    return -1;
  }
  HandFrame now() {
    return {hand->activeSelf(), hand->transform().localPosition(), draw->location};
  }
  static bool at(const HandFrame& f, float x, float y) {
    return std::fabs(f.at.x - x) < 1e-6f && std::fabs(f.at.y - y) < 1e-6f;
  }

  ink::testing::Harness h{false};
  ink::GameObject* path = nullptr;
  ink::GameObject* hand = nullptr;
  TutorialDraw* draw = nullptr;
};

TEST_F(HandPath, TracesThreePointsVanishesReturnsAfterASecondAndRestsThere) {
  h.run(1);  // start: the hand is put on the first point, z included
  ASSERT_EQ(draw->points.size(), 3u);
  EXPECT_EQ(draw->hand.get(), hand);
  HandFrame f = now();
  EXPECT_TRUE(at(f, 0, 0));
  EXPECT_FLOAT_EQ(f.at.z, 2);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Point 0 → 1 → 2 in a straight line each, without passing the points.
    float furthestX = 0;
    int toP1 = framesUntil([&](const HandFrame& s) {
      furthestX = std::max(furthestX, s.at.x);
      return at(s, 1, 0);
    });
    EXPECT_NEAR(toP1, 10, 1) << "ten frames from point to point";
    EXPECT_LE(furthestX, 1.f);
    EXPECT_FLOAT_EQ(now().at.z, 0) << "a moving hand has z 0";
    int toP2 = framesUntil([&](const HandFrame& s) { return at(s, 1, 1); });
    EXPECT_NEAR(toP2, 11, 1) << "a frame to turn at point 1, then ten";

    // Vanishes at the end of the path, and is shown again on the first point 1 s later.
    int vanish = framesUntil([](const HandFrame& s) { return !s.shown; });
    EXPECT_EQ(vanish, 1);
    int hidden = framesUntil([](const HandFrame& s) { return s.shown; });
    EXPECT_NEAR(hidden, 60, 1);
    f = now();
    EXPECT_TRUE(at(f, 0, 0));
    EXPECT_FLOAT_EQ(f.at.z, 2) << "put back on the first point's full position";
    EXPECT_EQ(f.location, 0);

    // It rests there about a second more (the later timers put it back, frame by frame), then
    // heads for point 1 again.
    int rest = framesUntil([](const HandFrame& s) { return !at(s, 0, 0); });
    EXPECT_NEAR(rest, 61, 2);
    EXPECT_TRUE(now().shown);
  }
}

TEST_F(HandPath, SpeedIsWorldUnitsPerSecond) {
  h.run(1);  // start, then the turn towards point 1
  h.run(5);
  EXPECT_NEAR(now().at.x, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(now().at.y, 0);
}

}  // namespace
}  // namespace inkfall
