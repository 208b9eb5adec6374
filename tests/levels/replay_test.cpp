// Recording and replaying a play: what the recorder writes down, played back in a fresh game,
// must give the same play, frame for frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "app/options.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/io/pointer_script.h"
#include "play/level_proof.h"

namespace inkfall {
namespace {

namespace fs = std::filesystem;

struct Play {
  bool won = false;
  double secondsToWin = -1;
  int stars = -1;
  ink::Vec3 boxAtEnd;
  ink::PointerScript recorded;
};

class ReplayTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& d : dirs_) {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  }

  std::unique_ptr<ink::Engine> engine() {
    std::random_device rd;
    dirs_.push_back(
        fs::temp_directory_path() /
        ("inkfall-replay-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd())));
    fs::create_directories(dirs_.back());
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.dataDir = dirs_.back();
    return std::make_unique<ink::Engine>(cfg);
  }

  // Plays `level` for `seconds` with `script`, recording the pointer as the engine saw it.
  Play play(int level, const ink::PointerScript& script, double seconds) {
    auto e = engine();
    LevelRun run(*e, level);
    EXPECT_TRUE(run.ok()) << run.error();
    run.play(script);
    ink::PointerRecorder recorder(run.startClock());
    while (run.elapsed() < seconds) {
      run.step();
      recorder.capture(*e);
    }
    Play p;
    p.won = run.won();
    p.secondsToWin = run.secondsToWin();
    p.stars = run.starsAtWin();
    if (ink::GameObject* box = e->scene().find("Box")) p.boxAtEnd = box->transform().position();
    p.recorded = recorder.script();
    return p;
  }

  std::vector<fs::path> dirs_;
};

TEST_F(ReplayTest, RecordedSolutionReplaysToTheSameWin) {
  auto e = engine();
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(*e, 1, meta, &err)) << err;

  Play original = play(1, meta.solution, 12);
  ASSERT_TRUE(original.won);
  ASSERT_EQ(original.recorded.strokes.size(), meta.solution.strokes.size());
  // The recording starts where the solution pressed and ends where it lifted.
  const auto& first = original.recorded.strokes.front();
  const auto& planned = meta.solution.strokes.front();
  EXPECT_NEAR(first.front().world.x, planned.front().world.x, 0.02);
  EXPECT_NEAR(first.front().world.y, planned.front().world.y, 0.02);
  EXPECT_NEAR(first.back().world.x, planned.back().world.x, 0.02);
  EXPECT_NEAR(first.front().t, planned.front().t, 1.0 / 60 + 1e-6);

  // Written as the file format and read back, then played in a fresh game.
  ink::PointerScript reread;
  ASSERT_TRUE(ink::PointerScript::fromJson(original.recorded.toJson(), reread, &err)) << err;
  Play replayed = play(1, reread, 12);
  EXPECT_TRUE(replayed.won);
  EXPECT_DOUBLE_EQ(replayed.secondsToWin, original.secondsToWin);
  EXPECT_EQ(replayed.stars, original.stars);
  EXPECT_FLOAT_EQ(replayed.boxAtEnd.x, original.boxAtEnd.x);
  EXPECT_FLOAT_EQ(replayed.boxAtEnd.y, original.boxAtEnd.y);
}

// The first space level steered by the joystick, dragged on the screen or held with the keys:
// the recording keeps the steering (as drags or as keys) and replays to the same win.
TEST_F(ReplayTest, RecordedJoystickPlayReplaysToTheSameWin) {
  constexpr int kLevel = 131;
  auto e = engine();
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(*e, kLevel, meta, &err)) << err;
  ASSERT_FALSE(meta.solution.joystick.empty()) << "the level is solved with the joystick";
  ink::PointerScript byKeys = meta.solution;
  byKeys.joystick.clear();
  for (const auto& drag : meta.solution.joystick) {
    float most = 0;
    for (const auto& p : drag) most = std::max(most, p.world.x);
    ASSERT_GT(most, 0.5f) << "steered right, as the right arrow does";
    byKeys.keys.push_back({"Right", drag.front().t, drag.back().t});
  }
  struct Case {
    const char* name;
    ink::PointerScript script;
    bool drags;
  };
  const Case cases[] = {{"dragged", meta.solution, true}, {"by keys", byKeys, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play original = play(kLevel, c.script, 16);
    ASSERT_TRUE(original.won);
    EXPECT_EQ(original.recorded.joystick.size(), c.drags ? c.script.joystick.size() : 0u);
    EXPECT_EQ(original.recorded.keys.size(), c.script.keys.size());
    ink::PointerScript reread;
    ASSERT_TRUE(ink::PointerScript::fromJson(original.recorded.toJson(), reread, &err)) << err;
    Play replayed = play(kLevel, reread, 16);
    EXPECT_TRUE(replayed.won);
    EXPECT_DOUBLE_EQ(replayed.secondsToWin, original.secondsToWin);
    EXPECT_FLOAT_EQ(replayed.boxAtEnd.x, original.boxAtEnd.x);
    EXPECT_FLOAT_EQ(replayed.boxAtEnd.y, original.boxAtEnd.y);
  }
  // Without the steering the stroke alone floats where it was drawn, and the box stays.
  ink::PointerScript strokesOnly = meta.solution;
  strokesOnly.joystick.clear();
  EXPECT_FALSE(play(kLevel, strokesOnly, 16).won);
}

TEST_F(ReplayTest, SamePlayTwiceIsIdentical) {
  auto e = engine();
  LevelMeta meta;
  std::string err;
  ASSERT_TRUE(readLevelMeta(*e, 9, meta, &err)) << err;
  Play a = play(9, meta.solution, 11);
  Play b = play(9, meta.solution, 11);
  EXPECT_TRUE(a.won);
  EXPECT_DOUBLE_EQ(a.secondsToWin, b.secondsToWin);
  EXPECT_EQ(a.recorded, b.recorded);
}

TEST_F(ReplayTest, FollowedLevelStartsItsClockWhenFollowed) {
  auto e = engine();
  LevelRun opened(*e, 4);
  ASSERT_TRUE(opened.ok()) << opened.error();
  e->run(30);
  LevelRun followed = LevelRun::follow(*e, 4);
  EXPECT_TRUE(followed.ok()) << followed.error();
  EXPECT_DOUBLE_EQ(followed.startClock(), e->time().clock);
  EXPECT_DOUBLE_EQ(followed.elapsed(), 0);

  // With no level open there is nothing to follow.
  auto empty = engine();
  empty->openEmptyScene("Nothing");
  EXPECT_FALSE(LevelRun::follow(*empty, 4).ok());
}

// The command line that asks for a recording or a replay.
TEST(RecordReplayOptions, NeedALevelAndExcludeEachOther) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when accepted
  };
  const Case cases[] = {
      {{"--level", "3", "--record", "play.json"}, ""},
      {{"--level", "3", "--replay", "play.json", "--headless"}, ""},
      {{"--record", "play.json"}, "--record needs --level N"},
      {{"--replay", "play.json"}, "--replay needs --level N"},
      {{"--level", "3", "--record", "a.json", "--replay", "b.json"},
       "--record and --replay: give one"},
      {{"--level", "3", "--record"}, "--record expects FILE"},
      {{"verify-levels", "1", "15"}, ""},
  };
  for (const Case& c : cases) {
    inkapp::ParseResult r = inkapp::parseOptions(c.args);
    EXPECT_EQ(r.error, c.error) << c.args.front() << " ... (" << c.args.size() << " words)";
  }
  inkapp::ParseResult v = inkapp::parseOptions({"verify-levels", "2", "9"});
  EXPECT_EQ(v.options.command, "verify-levels");
  EXPECT_EQ(v.options.arguments, (std::vector<std::string>{"2", "9"}));
}

}  // namespace
}  // namespace inkfall
