// RateGame: the rate-the-game panel of the level shell. At a level start it shows the panel
// (and pauses drawing) when exactly five wins have been counted and the player has not rated
// yet. Rate opens the store page through the services bridge; NoRate starts the count again.
//
// UIoff: hides the level's interface on key S (and shows the stand-by joystick, if the level
// has one) and brings it back on key R.
#pragma once

#include <vector>

#include "platform/base/handle.h"
#include "platform/core/object.h"

namespace inkfall {

class UIControl;

class RateGame : public ink::Component {
 public:
  ink::Handle<ink::GameObject> panelRate;

  void Rate();
  void NoRate();

  void start() override;

 private:
  void closePanel();
  ink::Handle<UIControl> uiControl;
};

class UIoff : public ink::Component {
 public:
  std::vector<ink::Handle<ink::GameObject>> uiOFF;
  ink::Handle<ink::GameObject> tempJoystick;

  void start() override;
  void update() override;
};

}  // namespace inkfall
