// StartGame: the start screen's turning box. It turns its object at `rotateSpeed` degrees per
// second (positive is counter-clockwise) for `timeStopRotate` seconds, stands still for 0.2
// seconds, then hides the box and shows the start button.
//
// EffectsUpDown: the pressed look of a button, bound to its press and release: shrinks the
// object to 0.8 of the scale it had at start, and restores that scale.
#pragma once

#include "platform/base/handle.h"
#include "platform/core/object.h"

namespace inkfall {

class StartGame : public ink::Component {
 public:
  float timeStopRotate = 2;
  float rotateSpeed = 180;
  ink::Handle<ink::GameObject> start_button;
  ink::Handle<ink::GameObject> temp_box;

  void start() override;
  void update() override;

  static constexpr double kPause = 0.2;  // seconds between the stop and the button
};

class EffectsUpDown : public ink::Component {
 public:
  float scaleX = 1;
  float scaleY = 1;

  void DownEffects();
  void UpEffects();

  void start() override;
};

}  // namespace inkfall
