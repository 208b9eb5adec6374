// The start screen's turning box and the press look of the menu buttons.
#include <gtest/gtest.h>

#include "mechanisms/start_game.h"
#include "menus/menu_support.h"
#include "menus/swipe_menu.h"

namespace inkfall {
namespace {

class StartScreen : public testing::MenuTest {};

// Three seconds at 90 degrees per second make 270 degrees in all, the angle at which the box
// should come to rest.
constexpr const char* kTimingScene = R"({"objects": [
  {"name": "Box", "components": [
    {"type": "StartGame", "timeStopRotate": 3, "rotateSpeed": 90, "start_button": "Button",
     "temp_box": "Box/Face"}],
   "children": [{"name": "Face"}]},
  {"name": "Button"}
]})";

TEST_F(StartScreen, TurnsForItsTimeStandsStillThenShowsTheButton) {
  std::string error;
  ASSERT_TRUE(h.loadSceneJson(kTimingScene, &error)) << error;
  ink::GameObject* box = h.find("Box");
  ASSERT_NE(box, nullptr);
  h.run(1);  // the component starts
  EXPECT_FALSE(shown("Button"));
  // The clock is read after the component's first frame, and the later waits count from here.
  // Their limit of 400 frames is only a stop in case the time is never reached.
  double started = h.engine().time().clock;
  h.runUntil([&] { return h.engine().time().clock >= started + 2.9; }, 400);
  EXPECT_TRUE(shown("Box/Face"));
  EXPECT_FALSE(shown("Button"));
  float turning = box->transform().localRotation();
  EXPECT_NEAR(turning, 90.f * 2.9f, 4.5f) << "degrees per second, counter-clockwise (1.5 a frame)";
  h.runUntil([&] { return h.engine().time().clock >= started + 3.1; }, 400);
  float stopped = box->transform().localRotation();
  EXPECT_NEAR(stopped, 270.f, 4.5f);  // within three 1.5-degree frames
  // The component is already disabled here, yet the face must still give way to the button between
  // 3.1 and 3.25 seconds, so that change cannot depend on its updates.
  EXPECT_FALSE(box->getComponent<StartGame>()->enabled());
  EXPECT_TRUE(shown("Box/Face")) << "the pause before the button";
  EXPECT_FALSE(shown("Button"));
  h.runUntil([&] { return h.engine().time().clock >= started + 3.25; }, 400);
  // The angle must be the very one read earlier: no turning is left over during the pause.
  EXPECT_FLOAT_EQ(box->transform().localRotation(), stopped);
  EXPECT_FALSE(shown("Box/Face"));
  EXPECT_TRUE(shown("Button"));
}

TEST_F(StartScreen, TheGameStartsAtTheStartButton) {
  open("Start", 1);
  EXPECT_FALSE(shown("Canvas/Start Button"));
  EXPECT_TRUE(shown("Canvas/Turning Box/Box"));
  h.run(150);  // 2.5 s
  EXPECT_FALSE(shown("Canvas/Turning Box/Box"));
  ASSERT_TRUE(shown("Canvas/Start Button"));
  click("Canvas/Start Button");
  EXPECT_TRUE(runUntilScene("Home"));
}

TEST_F(StartScreen, PressLookShrinksOnceAndRestoresTheStartScale) {
  std::string error;
  ASSERT_TRUE(h.loadSceneJson(
      R"({"objects": [{"name": "B", "scale": [1.5, 0.5], "components": ["EffectsUpDown"]}]})",
      &error))
      << error;
  h.run(1);
  ink::GameObject* b = h.find("B");
  auto* look = b->getComponent<EffectsUpDown>();
  // The second call must not shrink it again: 1.5 * 0.8 = 1.2, while shrinking twice would give
  // 0.96. UpEffects then returns to the start scale, not to 1.
  look->DownEffects();
  look->DownEffects();
  EXPECT_FLOAT_EQ(b->transform().localScale().x, 1.2f);
  EXPECT_FLOAT_EQ(b->transform().localScale().y, 0.4f);
  EXPECT_FLOAT_EQ(b->transform().localScale().z, 0.f);
  look->UpEffects();
  EXPECT_FLOAT_EQ(b->transform().localScale().x, 1.5f);
  EXPECT_FLOAT_EQ(b->transform().localScale().y, 0.5f);
}

TEST_F(StartScreen, MenuButtonsShrinkWhileHeld) {
  open("Basic Mode");
  ink::GameObject* next = object("Canvas/Next");
  ink::Vec2 at = next->getComponent<ink::Button>()->screenCenter();
  uint64_t f = h.engine().time().frame;
  // The press lands at f + 1 and run(2) ends at f + 2, so the scale is read while the button is
  // held. The release at f + 3 restores it and completes the click that turns the page.
  h.pressAt(f + 1, at);
  h.run(2);
  EXPECT_FLOAT_EQ(next->transform().localScale().x, 0.8f);
  h.releaseAt(f + 3, at);
  h.run(2);
  EXPECT_FLOAT_EQ(next->transform().localScale().x, 1.f);
  EXPECT_EQ(component<SwipeMenu>("Canvas/Scroll View/Content")->pageNumber, 1) << "and it paged";
}

}  // namespace
}  // namespace inkfall
