// Recorded pointer input: JSON form, playback timing, and record → replay round trip.
#include "platform/io/pointer_script.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/camera.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"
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

PointerScript withHolds() {
  PointerScript s = twoStrokes();
  s.buttons.push_back({"Elevate Up", 1.5, 2.25});
  s.buttons.push_back({"Panel/Close", 3, 3});
  s.keys.push_back({"Up", 0.2, 2.5});
  s.keys.push_back({"S", 0.7, 0.7});
  return s;
}

TEST(PointerScript, ButtonsAndKeysRoundTripBesideStrokes) {
  PointerScript back;
  std::string err;
  ASSERT_TRUE(PointerScript::fromJson(withHolds().toJson(), back, &err)) << err;
  EXPECT_EQ(back, withHolds());
  EXPECT_DOUBLE_EQ(back.duration(), 3);
  // A script of strokes alone is written as before: old readers and files keep working.
  EXPECT_FALSE(twoStrokes().toJson().contains("buttons"));
  EXPECT_FALSE(twoStrokes().toJson().contains("keys"));

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad bad[] = {
      {R"({"strokes": [], "holds": []})", "/holds: unknown key"},
      {R"({"strokes": [], "buttons": {}})", "/buttons: expected a list"},
      {R"({"strokes": [], "buttons": [{"button": "", "from": 0, "to": 1}]})",
       "/buttons/0/button: expected a name"},
      {R"({"strokes": [], "buttons": [{"button": "Up", "from": 2, "to": 1}]})",
       "/buttons/0/to: the release comes before the press"},
      {R"({"strokes": [], "keys": [{"key": "Up", "from": 0}]})", "/keys/0/to: expected a time"},
      {R"({"strokes": [], "keys": [{"key": "Up", "from": 0, "to": 5000}]})",
       "/keys/0/to: expected a time from 0 to 3600 seconds"},
      {R"({"strokes": [], "buttons": [{"button": "B", "from": -1, "to": 1}]})",
       "/buttons/0/from: expected a time from 0 to 3600 seconds"},
      {R"({"strokes": [], "keys": [{"key": "Up", "from": 0, "to": 1, "hold": 1}]})",
       "/keys/0: unknown key \"hold\""},
      {R"({"strokes": [], "keys": [{"key": "Ctrl", "from": 0, "to": 1}]})",
       "/keys/0/key: unknown key \"Ctrl\""},
      // One pointer draws and presses: a button held during a stroke (or another button) is
      // refused, and so is one that starts as a stroke ends.
      {R"({"strokes": [[[1, 0, 0], [2, 1, 0]]], "buttons": [{"button": "B", "from": 1.5, "to": 3}]})",
       "/buttons/0: the pointer is busy then (/strokes/0 and /buttons/0 overlap)"},
      {R"({"strokes": [[[1, 0, 0], [2, 1, 0]]], "buttons": [{"button": "B", "from": 0, "to": 5}]})",
       "/buttons/0: the pointer is busy then (/buttons/0 and /strokes/0 overlap)"},
      {R"({"strokes": [[[1, 0, 0], [2, 1, 0]]], "buttons": [{"button": "B", "from": 2, "to": 3}]})",
       "/buttons/0: the pointer is busy"},
      {R"({"strokes": [], "buttons": [{"button": "A", "from": 0, "to": 2}, {"button": "B", "from": 1, "to": 3}]})",
       "/buttons/1: the pointer is busy"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(PointerScript::fromJson(nlohmann::json::parse(b.text), back, &err)) << b.text;
    EXPECT_NE(err.find(b.message), std::string::npos) << err;
  }
  // Keys are not the pointer: they may be held through strokes and button holds.
  EXPECT_TRUE(PointerScript::fromJson(nlohmann::json::parse(R"({"strokes": [[[1, 0, 0], [2, 1, 0]]],
        "buttons": [{"button": "B", "from": 2.5, "to": 3}],
        "keys": [{"key": "Up", "from": 0, "to": 4}, {"key": "Left", "from": 1, "to": 2}]})"),
                                      back, &err))
      << err;
}

class Playback : public ::testing::Test {
 protected:
  Playback() {
    GameObject* cam = h.scene().createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<Camera>();
  }
  // Plays `script` from the current clock and records what the engine's input saw; `eachFrame`
  // looks at every frame after its tick.
  PointerScript playAndRecord(const PointerScript& script, int frames,
                              const std::function<void()>& eachFrame = {}) {
    PointerPlayer player(script, h.engine().time().clock);
    PointerRecorder recorder(h.engine().time().clock);
    for (int i = 0; i < frames; ++i) {
      player.feed(h.engine(), h.engine().config().fixedFrameTime);
      h.engine().tick();
      recorder.capture(h.engine());
      if (h.engine().input().pointerPressed()) pressFrames.push_back(h.engine().time().frame);
      if (h.engine().input().pointerReleased()) releaseFrames.push_back(h.engine().time().frame);
      if (eachFrame) eachFrame();
    }
    EXPECT_TRUE(player.finished());
    return recorder.script();
  }
  testing::Harness h{false};
  std::vector<uint64_t> pressFrames, releaseFrames;
};

// A HUD with a button that counts its presses and releases by frame, under a panel whose
// other button has the same name.
class ButtonPlayback : public Playback {
 protected:
  ButtonPlayback() {
    GameObject* canvas = h.scene().createObject("HUD");
    canvas->addComponent<UICanvas>();
    lift = button(canvas, "Elevate Up", {1180, 620});
    GameObject* panel = h.scene().createObject("Panel", canvas);
    addRect(*panel, {0, 0}, {300, 200}, {200, 200}, {0, 0});
    panelClose = button(panel, "Elevate Up", {40, 40});
  }
  Button* button(GameObject* parent, const char* name, Vec2 at) {
    GameObject* o = h.scene().createObject(name, parent);
    addRect(*o, {0, 0}, {80, 80}, at, {0.5f, 0.5f});
    o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    b->addPressListener([this, b] { downs.push_back({b, h.engine().time().frame}); });
    b->addReleaseListener([this, b] { ups.push_back({b, h.engine().time().frame}); });
    return b;
  }
  Button* lift = nullptr;
  Button* panelClose = nullptr;
  std::vector<std::pair<Button*, uint64_t>> downs, ups;
};

TEST_F(ButtonPlayback, HeldButtonsAndKeysLandOnTheirFramesAndRecordTheSame) {
  PointerScript s;
  s.strokes.push_back({{0.2, {-2, 1}}, {0.3, {-1, 1}}});
  s.buttons.push_back({"HUD/Elevate Up", 0.5, 1.0});
  s.buttons.push_back({"Panel/Elevate Up", 1.2, 1.25});
  s.keys.push_back({"Up", 0.25, 0.75});
  s.keys.push_back({"R", 1.1, 1.1});  // a tap of a key still lasts a frame

  std::vector<uint64_t> upHeld, rHeld;
  PointerScript rec = playAndRecord(s, 100, [&] {
    if (h.engine().input().key(Key::Up)) upHeld.push_back(h.engine().time().frame);
    if (h.engine().input().key(Key::R)) rHeld.push_back(h.engine().time().frame);
  });
  // The HUD's button is held from 0.5 s (frame 30) to 1.0 s (frame 60), the panel's button
  // (the same name under "Panel") for the frames of 1.2 to 1.25 s.
  ASSERT_EQ(downs.size(), 2u);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(downs[0], std::make_pair(lift, uint64_t(30)));
  EXPECT_EQ(ups[0], std::make_pair(lift, uint64_t(60)));
  EXPECT_EQ(downs[1], std::make_pair(panelClose, uint64_t(72)));
  EXPECT_EQ(ups[1], std::make_pair(panelClose, uint64_t(75)));
  ASSERT_FALSE(upHeld.empty());
  EXPECT_EQ(upHeld.front(), 15u);
  EXPECT_EQ(upHeld.back(), 44u);
  EXPECT_EQ(rHeld, (std::vector<uint64_t>{66}));

  // What the recorder saw is the same script: the strokes, the presses as holds of the
  // buttons named so that they are found again, and the keys.
  ASSERT_EQ(rec.strokes.size(), 1u);
  ASSERT_EQ(rec.buttons.size(), 2u);
  EXPECT_EQ(rec.buttons[0].name, "Elevate Up") << "the shortest name that finds it";
  EXPECT_EQ(rec.buttons[1].name, "Panel/Elevate Up");
  EXPECT_EQ(findScriptButton(h.engine(), rec.buttons[0].name), &lift->gameObject());
  EXPECT_EQ(findScriptButton(h.engine(), rec.buttons[1].name), &panelClose->gameObject());
  EXPECT_NEAR(rec.buttons[0].from, 0.5, 1e-6);
  EXPECT_NEAR(rec.buttons[0].to, 1.0, 1e-6);
  ASSERT_EQ(rec.keys.size(), 2u);
  EXPECT_EQ(rec.keys[0].name, "Up");
  EXPECT_NEAR(rec.keys[0].from, 0.25, 1e-6);
  EXPECT_NEAR(rec.keys[0].to, 0.75, 1e-6);
  EXPECT_EQ(rec.keys[1].name, "R");
}

// A joystick drag is the same pointer on the HUD's stick: it steers the stick through the
// recorded directions frame by frame, and recording it gives the drag back.
TEST_F(ButtonPlayback, JoystickDragsSteerTheStickAndRecordTheSame) {
  GameObject* o = h.scene().createObject("Stick", h.scene().find("HUD"));
  addRect(*o, {0, 1}, {200, 200}, {140, -140}, {0.5f, 0.5f});
  auto* stick = o->addComponent<Joystick>();
  PointerScript s;
  s.strokes.push_back({{0.2, {-2, 1}}, {0.3, {-1, 1}}});
  s.joystick.push_back({{0.5, {1, 0}}, {0.8, {0.6f, 0.8f}}, {1.0, {0.6f, 0.8f}}});
  s.joystick.push_back({{1.2, {-1, 0}}, {1.3, {-1, 0}}});
  std::string err;
  PointerScript back;
  ASSERT_TRUE(PointerScript::fromJson(s.toJson(), back, &err)) << err;
  EXPECT_EQ(back, s);
  EXPECT_DOUBLE_EQ(s.duration(), 1.3);

  std::vector<std::pair<uint64_t, Vec2>> seen;  // the stick's direction, frame by frame
  PointerScript rec = playAndRecord(
      s, 100, [&] { seen.push_back({h.engine().time().frame, stick->direction()}); });
  auto at = [&](uint64_t frame) {
    for (auto& [f, d] : seen)
      if (f == frame) return d;
    return Vec2{9, 9};
  };
  auto near = [](Vec2 a, Vec2 b) { return (a - b).length() < 1e-3f; };
  EXPECT_TRUE(near(at(20), {0, 0}));       // drawing, not steering
  EXPECT_TRUE(near(at(30), {1, 0}));       // pressed at 0.5 s where the stick gives (1, 0)
  EXPECT_TRUE(near(at(48), {0.6f, 0.8f}));  // moved at 0.8 s
  EXPECT_TRUE(near(at(59), {0.6f, 0.8f}));
  EXPECT_TRUE(near(at(60), {0, 0}));       // let go at 1.0 s
  EXPECT_TRUE(near(at(72), {-1, 0}));
  EXPECT_TRUE(near(at(80), {0, 0}));
  EXPECT_TRUE(downs.empty()) << "the stick's drags press no button";

  ASSERT_EQ(rec.strokes.size(), 1u);
  ASSERT_EQ(rec.joystick.size(), 2u);
  EXPECT_NEAR(rec.joystick[0].front().t, 0.5, 1e-6);
  EXPECT_TRUE(near(rec.joystick[0].front().world, {1, 0}));
  EXPECT_TRUE(near(rec.joystick[0][1].world, {0.6f, 0.8f}));
  EXPECT_NEAR(rec.joystick[0].back().t, 1.0, 1e-6);
  EXPECT_NEAR(rec.joystick[1].front().t, 1.2, 1e-6);
  EXPECT_TRUE(near(rec.joystick[1].front().world, {-1, 0}));

  // Directions lie within -1..1, and a drag holds the pointer as a button does.
  const char* bad[][2] = {
      {R"({"strokes": [], "joystick": [[[0, 1.5, 0]]]})", "/joystick/0/0/1: expected a direction"},
      {R"({"strokes": [], "joystick": [[]]})", "/joystick/0: expected a non-empty list"},
      {R"({"strokes": [[[1, 0, 0], [2, 1, 0]]], "joystick": [[[1.5, 1, 0], [3, 1, 0]]]})",
       "/joystick/0: the pointer is busy then"},
  };
  for (auto& b : bad) {
    EXPECT_FALSE(PointerScript::fromJson(nlohmann::json::parse(b[0]), back, &err)) << b[0];
    EXPECT_NE(err.find(b[1]), std::string::npos) << err;
  }
  EXPECT_FALSE(withHolds().toJson().contains("joystick"));
}

TEST_F(ButtonPlayback, ButtonThatIsNotShownIsSkippedWithoutAStrayPress) {
  lift->gameObject().setActive(false);
  PointerScript s;
  s.buttons.push_back({"HUD/Elevate Up", 0.1, 0.4});
  PointerPlayer player(s, h.engine().time().clock);
  for (int i = 0; i < 40; ++i) {
    player.feed(h.engine(), h.engine().config().fixedFrameTime);
    h.engine().tick();
    EXPECT_FALSE(h.engine().input().pointerHeld()) << "frame " << i;
  }
  EXPECT_TRUE(player.finished());
  EXPECT_TRUE(downs.empty());
}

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
