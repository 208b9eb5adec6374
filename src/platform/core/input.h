// Pointer, touch and keyboard state for one frame. Backends (SDL) and tests feed events; the
// engine latches them at the start of each frame, so every step of a frame sees the same state.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/math.h"

namespace ink {

enum class Key {
  Unknown,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Left,
  Right,
  Up,
  Down,
  Space,
  Enter,
  Escape,
  Backspace,
  F11,
  Tab,
  Shift  // either shift key
};

// "A".."Z", "Left", "Right", "Up", "Down", "Space", "Enter", "Escape", "Backspace", "F11",
// "Tab", "Shift".
Key keyFromName(const std::string& name);
// The name keyFromName reads back ("Up", "S"); "" for Key::Unknown.
std::string keyName(Key key);

class Input {
 public:
  // --- Events (screen positions in window pixels) ---
  void mouseDown(Vec2 screen);
  void mouseMove(Vec2 screen);
  void mouseUp(Vec2 screen);
  void fingerDown(int64_t finger, Vec2 screen);
  void fingerMove(int64_t finger, Vec2 screen);
  void fingerUp(int64_t finger, Vec2 screen);
  void keyDown(Key key);
  void keyUp(Key key);
  // The window lost the keyboard focus: in the next frame a held pointer is released where it
  // last was (a stroke in progress ends as if the finger lifted), held keys come up, and
  // focusLost() is true.
  void loseFocus();
  // Forgets everything held, with no release (scene tests start clean).
  void reset();

  // Applies the events queued since the last frame. Called once at the start of a frame.
  void beginFrame();

  // --- This frame ---
  // The primary pointer is the mouse's left button, or the first finger on the screen.
  bool pointerPressed() const { return pressed_; }    // went down this frame
  bool pointerHeld() const { return held_; }          // down at the end of the event queue
  bool pointerReleased() const { return released_; }  // came up this frame
  Vec2 pointerPosition() const { return position_; }
  // Fingers on the screen this frame, counting those that lift during it; 0 for the mouse.
  int touchCount() const { return touchCount_; }

  // The window lost the focus since the last frame.
  bool focusLost() const { return focusLost_; }

  bool key(Key k) const { return keysHeld_.count(k) > 0; }
  bool keyPressed(Key k) const { return keysDown_.count(k) > 0; }
  bool keyReleased(Key k) const { return keysUp_.count(k) > 0; }

 private:
  enum class Kind {
    MouseDown,
    MouseMove,
    MouseUp,
    FingerDown,
    FingerMove,
    FingerUp,
    KeyDown,
    KeyUp,
    FocusLost
  };
  struct Event {
    Kind kind;
    int64_t finger = 0;
    Vec2 pos;
    Key key = Key::Unknown;
  };
  std::vector<Event> queue_;

  bool pressed_ = false, held_ = false, released_ = false, focusLost_ = false;
  Vec2 position_;
  int touchCount_ = 0;
  bool mouseDown_ = false;
  std::map<int64_t, Vec2> fingers_;
  int64_t primaryFinger_ = -1;
  std::set<Key> keysHeld_, keysDown_, keysUp_;
};

}  // namespace ink
