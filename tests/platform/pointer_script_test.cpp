// Recorded pointer input: JSON form, playback timing, and record → replay round trip.
#include <gtest/gtest.h>

#include "platform/core/camera.h"
#include "platform/io/pointer_script.h"
#include "support/harness.h"

namespace ink {
namespace {

PointerScript twoStrokes() {
  PointerScript s;
  s.strokes.push_back({{0.5, {-2, 1}}, {0.55, {-1.5, 1}}, {0.6, {-1, 1.25f}}});
  s.strokes.push_back({{1.0, {3, 3}}, {1.0, {3, 3}}});  // a tap
  return s;
}

TEST(PointerScript, JsonRoundTripAndErrors) {
  PointerScript back;
  std::string err;
  ASSERT_TRUE(PointerScript::fromJson(twoStrokes().toJson(), back, &err)) << err;
  EXPECT_EQ(back, twoStrokes());

  struct Bad {
    const char* text;
    const char* path;
  };
  const Bad bad[] = {
      {R"({"lines": []})", "expected {\"strokes\""},
      {R"({"strokes": [[]]})", "/strokes/0"},
      {R"({"strokes": [[[0, 1, 2], [0.1, 1]]]})", "/strokes/0/1"},
      {R"({"strokes": [[[1, 0, 0]], [[0.5, 0, 0]]]})", "/strokes/1/0: times must not go backwards"},
      // Every time before the level's start is refused alike, and a script ends within an hour.
      {R"({"strokes": [[[-0.5, 0, 0]]]})", "/strokes/0/0/0: expected a time from 0 to 3600"},
      {R"({"strokes": [[[-5, 0, 0]]]})", "/strokes/0/0/0: expected a time from 0 to 3600"},
      {R"({"strokes": [[[0, 0, 0], [1e300, 0, 0]]]})", "/strokes/0/1/0: expected a time"},
      {R"({"strokes": [[[0, 1e39, 0]]]})", "/strokes/0/0/1: expected a coordinate"},
      {R"({"strokes": [[[0, 0, -2e5]]]})", "/strokes/0/0/2: expected a coordinate"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(PointerScript::fromJson(nlohmann::json::parse(b.text), back, &err)) << b.text;
    EXPECT_NE(err.find(b.path), std::string::npos) << err;
  }
}

// Script files (and level files, whose solution is the script) as text: faults of the text
// itself name their path too.
TEST(PointerScript, FromTextReadsScriptsAndLevelSolutionsAndRefusesBadText) {
  PointerScript s;
  std::string err;
  ASSERT_TRUE(PointerScript::fromText(twoStrokes().toJson().dump(), s, &err)) << err;
  EXPECT_EQ(s, twoStrokes());
  std::string level = R"({"root": {}, "meta": {"solution": )" + twoStrokes().toJson().dump() + "}}";
  ASSERT_TRUE(PointerScript::fromText(level, s, &err)) << err;
  EXPECT_EQ(s, twoStrokes());
  struct Bad {
    std::string text;
    const char* error;
  } bad[] = {
      {R"({"strokes": )" + std::string(100000, '['), "/strokes/0/0/0/0/0/0/0"},
      {R"({"strokes": [[[0, 1e400, 0]]]})", "/strokes/0/0/1: number out of range"},
      {R"({"strokes": [[[0, 0, 0]],)", "line 1, column 26: syntax error"},
      {R"({"root": {}, "meta": {"solution": {"strokes": [[[-1, 0, 0]]]}}})",
       "/meta/solution/strokes/0/0/0: expected a time"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(PointerScript::fromText(b.text, s, &err));
    EXPECT_EQ(err.rfind(b.error, 0), 0u) << err.substr(0, 200);
  }
}

class Playback : public ::testing::Test {
 protected:
  Playback() {
    GameObject* cam = h.scene().createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<Camera>();
  }
  // Plays `script` from the current clock and records what the engine's input saw.
  PointerScript playAndRecord(const PointerScript& script, int frames) {
    PointerPlayer player(script, h.engine().time().clock);
    PointerRecorder recorder(h.engine().time().clock);
    for (int i = 0; i < frames; ++i) {
      player.feed(h.engine(), h.engine().config().fixedFrameTime);
      h.engine().tick();
      recorder.capture(h.engine());
      if (h.engine().input().pointerPressed()) pressFrames.push_back(h.engine().time().frame);
      if (h.engine().input().pointerReleased()) releaseFrames.push_back(h.engine().time().frame);
    }
    EXPECT_TRUE(player.finished());
    return recorder.script();
  }
  testing::Harness h{false};
  std::vector<uint64_t> pressFrames, releaseFrames;
};

TEST_F(Playback, EventsLandInTheFrameTheirTimeFallsIn) {
  playAndRecord(twoStrokes(), 90);
  // 0.5 s is frame 30, 0.6 s frame 36; the tap's press at 1.0 s is frame 60, its release next.
  EXPECT_EQ(pressFrames, (std::vector<uint64_t>{30, 60}));
  EXPECT_EQ(releaseFrames, (std::vector<uint64_t>{36, 61}));
}

TEST_F(Playback, RecordingAReplayGivesTheSameStrokes) {
  PointerScript rec = playAndRecord(twoStrokes(), 90);
  ASSERT_EQ(rec.strokes.size(), 2u);
  const auto& first = rec.strokes[0];
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NEAR(first.front().t, 0.5, 1e-6);
  EXPECT_NEAR(first.back().world.x, -1, 1e-3);
  EXPECT_NEAR(first.back().world.y, 1.25, 1e-3);
  // The recording replays to the same input again.
  pressFrames.clear();
  releaseFrames.clear();
  double base = h.engine().time().clock;
  PointerScript again = playAndRecord(rec, 90);
  ASSERT_EQ(again.strokes.size(), 2u);
  EXPECT_EQ(again.strokes[0].size(), rec.strokes[0].size());
  EXPECT_NEAR(again.strokes[1][0].t, rec.strokes[1][0].t, 1e-6);
  EXPECT_EQ(pressFrames[0], uint64_t(std::llround((base + 0.5) * 60)));
}

}  // namespace
}  // namespace ink
