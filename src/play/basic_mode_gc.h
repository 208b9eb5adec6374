// BasicModeGC: the win controller of goal-zone levels, on "MainUI" beside the HUD. While a box
// rests in the goal zone it counts 3-2-1 on the HUD (the countdown and win sequence of
// CountdownGC, the digit shown while the value is above 1). It also holds the two flags of the
// level's elevator buttons.
#pragma once

#include "platform/base/handle.h"
#include "play/countdown_gc.h"
#include "play/target.h"

namespace inkfall {

class BasicModeGC : public CountdownGC {
 public:
  bool up = false;    // the elevator's up button is held
  bool down = false;  // the elevator's down button is held

  void ElevateUp();
  void ElevateDown();
  void NotElevate();

  void start() override;

 protected:
  bool hasCondition() const override { return bool(target); }
  bool countdownRuns() const override { return target && target->beginCountTime; }
  double countdownFrom() const override { return target ? target->timeLine : 0; }
  float digitOnAbove() const override { return 1; }

 private:
  ink::Handle<Target> target;  // on the object "Target", taken at start
};

}  // namespace inkfall
