// The menus with the keyboard alone: Escape goes back a screen (and asks before the start
// screen quits the game), the arrow keys and Tab move a focus that shows only once a key has
// moved it, and Enter or Space press the focused button.
#include <gtest/gtest.h>

#include "menus/menu_support.h"
#include "platform/core/input.h"
#include "platform/ui/ui_keys.h"

namespace inkfall {
namespace {

using ink::Key;

class MenuKeys : public testing::MenuTest {
 protected:
  void tap(Key key, bool shift = false) {
    ink::Input& in = h.engine().input();
    if (shift) in.keyDown(Key::Shift);
    in.keyDown(key);
    h.run(1);
    in.keyUp(key);
    if (shift) in.keyUp(Key::Shift);
    h.run(1);
  }
  ink::KeyboardFocus& focus() { return ink::KeyboardFocus::of(h.engine()); }
  std::string focusedName() {
    ink::Button* b = focus().focused();
    return b ? b->gameObject().name : "";
  }
};

TEST_F(MenuKeys, EscapeOnTheStartScreenAsksBeforeQuitting) {
  open("Start", 200);  // the start button is out
  tap(Key::Escape);
  ASSERT_TRUE(shown("Canvas/Quit"));
  EXPECT_EQ(focusedName(), "Stay") << "the safe answer comes first";
  tap(Key::Escape);
  EXPECT_FALSE(shown("Canvas/Quit")) << "Escape again stays";
  EXPECT_FALSE(h.engine().quitRequested());

  tap(Key::Escape);
  tap(Key::Right);  // shows the focus
  EXPECT_TRUE(focus().ringVisible());
  EXPECT_EQ(focusedName(), "Stay");
  tap(Key::Right);
  EXPECT_EQ(focusedName(), "Quit");
  EXPECT_FALSE(h.engine().quitRequested());
  tap(Key::Enter);
  EXPECT_TRUE(h.engine().quitRequested());
}

TEST_F(MenuKeys, EscapeGoesBackAScreenAndEnterPressesTheFocusedButton) {
  open("Basic Mode", 5);
  EXPECT_EQ(focusedName(), "Button 01");
  EXPECT_FALSE(focus().ringVisible()) << "a mouse player never sees the ring";
  tap(Key::Right);
  tap(Key::Right);
  EXPECT_EQ(focusedName(), "Button 02");
  tap(Key::Down);
  EXPECT_EQ(focusedName(), "Button 07");
  tap(Key::Tab, /*shift=*/true);
  EXPECT_EQ(focusedName(), "Button 06");
  // A press of the pointer hides the ring again (the focus stays where it was).
  h.engine().input().mouseDown({5, 700});
  h.run(1);
  h.engine().input().mouseUp({5, 700});
  h.run(1);
  EXPECT_FALSE(focus().ringVisible());
  EXPECT_EQ(focusedName(), "Button 06");

  tap(Key::Escape);
  ASSERT_TRUE(runUntilScene("Home"));
  h.run(3);
  tap(Key::Escape);
  ASSERT_TRUE(runUntilScene("Start"));

  // Home's default focus is the centred card; Enter opens its mode.
  open("Home", 5);
  EXPECT_EQ(focusedName(), "Basic");
  tap(Key::Space);
  EXPECT_TRUE(runUntilScene("Basic Mode"));
}

}  // namespace
}  // namespace inkfall
