// Keyboard use of the UI: a visible focus that the arrow keys and Tab move between the buttons
// on screen, Enter and Space to press the focused button, and key shortcuts bound to operations
// (Escape goes back).
//
//   KeyboardNavigation — on a menu's canvas object: every usable button on screen can take the
//                        focus. `firstSelected` names the buttons that take it first (the first
//                        usable one of the list), else the button nearest the screen's centre.
//   FocusScope         — on a panel: while it is active only the buttons under it take the
//                        focus and only the shortcuts under it run, so the panel holds the
//                        keyboard as it holds the eye. The scope on the canvas drawn last wins.
//   KeyShortcut        — when its key goes down, presses `button` (if set) and runs its
//                        bindings, if it sits in the winning scope (or in none, while no scope
//                        is active).
//
// In a scene with neither a KeyboardNavigation nor an active FocusScope the arrow keys, Enter
// and Space are left to the game (vehicles drive on the arrow keys). There is always a focused
// button while navigation is on, but its ring is drawn only once a key has moved it: a mouse
// player never sees it, and the first arrow or Tab only shows where it is. A press of the
// pointer hides the ring again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/handle.h"
#include "platform/core/binding.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"

namespace ink {

class FocusScope;

class KeyboardNavigation : public Component {
 public:
  std::vector<Handle<GameObject>> firstSelected;
  void update() override;
};

class FocusScope : public Component {
 public:
  std::vector<Handle<GameObject>> firstSelected;
  void update() override;
};

class KeyShortcut : public Component {
 public:
  Key key = Key::Unknown;
  Handle<Button> button;  // pressed as if clicked (Escape on a panel: its "not now" button)
  std::vector<OperationBinding> onPress;
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  // Presses the button, then runs the bindings, then the code listeners.
  void trigger();
  void update() override;

 private:
  std::vector<std::function<void()>> listeners_;
};

// The per-frame keyboard pass, shared by the components above (the first of them to run in a
// frame runs it) and read by the focus ring's overlay pass.
class KeyboardFocus : public EngineService {
 public:
  explicit KeyboardFocus(Engine& engine) : engine_(engine) {}
  static KeyboardFocus& of(Engine& engine);

  // Once per frame; later calls in the same frame do nothing.
  void process();

  Button* focused() const { return focused_.get(); }
  bool ringVisible() const { return ringVisible_ && focused_.get() != nullptr; }
  // The buttons that can take the focus now, in reading order (rows top to bottom, then left
  // to right), and the scope that holds them (null: the whole screen, or navigation is off).
  std::vector<Button*> candidates();
  FocusScope* activeScope();
  bool navigationOn();

  // Moves the focus (tests and panels); null clears it.
  void setFocus(Button* button, bool showRing);
  // The button the arrow keys would reach from `from` in direction `dir` (y down), or null.
  static Button* neighbour(const std::vector<Button*>& among, Button* from, Vec2 dir);

 private:
  Button* defaultButton(const std::vector<Button*>& among, FocusScope* scope);
  void runShortcuts(FocusScope* scope);

  Engine& engine_;
  uint64_t processedFrame_ = 0;
  Handle<Button> focused_;
  Handle<FocusScope> lastScope_;
  Handle<Button> beforeScope_;  // the focus when the current scope opened, given back after it
  bool ringVisible_ = false;
};

}  // namespace ink
