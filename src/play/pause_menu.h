// PauseMenu: the level's pause, on the level shell's "Pause UI" canvas. Escape (a KeyShortcut
// bound to Pause) or the window losing the focus opens its panel over the level: the game
// clock stands still (physics, timers, the countdown and the animations wait; the time scale
// is 0) and drawing is paused, so the level is exactly as it was when the player comes back.
// The panel offers resume (Escape again), restart, the level selection and home.
//
// The pause is the engine's time scale: it is put back to 1 before any way out of the level
// (restart waits 0.26 s on the game clock) and whenever the component goes away.
#pragma once

#include "platform/base/handle.h"
#include "platform/core/object.h"

namespace inkfall {

class UIControl;
class DrawingController;

class PauseMenu : public ink::Component {
 public:
  ink::Handle<ink::GameObject> panel;  // the overlay, hidden while playing

  void Pause();
  void Resume();
  void Restart();
  void LevelSelection();
  void Home();

  bool paused() const { return paused_; }

  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  void unpause();
  ink::Handle<UIControl> uiControl_;
  ink::Handle<DrawingController> drawLine_;
  bool paused_ = false;
  bool drawingWasPaused_ = false;  // a panel (the rating prompt) had paused drawing already
};

}  // namespace inkfall
