// CountdownGC: what the goal-zone and the collect-wood win controllers share, on "MainUI"
// beside the HUD. While the level's win condition holds it counts 3-2-1 on the HUD; while the
// count shows 1 the level is won: drawing stops, the fireworks and the win music play and the
// win panel comes up. What counts as the win condition, and when the digit and its sound are
// switched on, belongs to each controller.
#pragma once

#include "drawing/drawing_controller.h"
#include "platform/audio/audio.h"
#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

class CountdownGC : public ink::Component {
 public:
  ink::Handle<ink::GameObject> winGame;  // the win panel, hidden until the win
  ink::Handle<ink::Text> countTime;      // the countdown digit; switched off when none runs

  ink::Handle<ink::AudioSource> countTimeAudio;  // switched on and off
  ink::Handle<ink::AudioSource> fireWork;        // played and stopped
  ink::Handle<ink::AudioSource> musicWin;        // played
  ink::Handle<ink::AudioSource> musicIngame;     // switched on and off
  ink::Handle<ink::AudioSource> truckIdling;     // levels with a truck only; stopped at the win

  // The win check. It keeps no record of having fired: every frame with the count at 1 (about a
  // second of frames) restarts the firework sound and starts another win sequence.
  void WinGame();
  // The countdown, timed from the latest moment the win condition was (re)confirmed.
  void CountTimeWin();

  // The win condition holds now: a countdown runs (or is about to).
  bool counting() const { return hasCondition() && countdownRuns(); }
  float shownValue() const { return threeSecond; }
  float countedSeconds() const { return tempSecond; }

  void start() override;
  void update() override;

 protected:
  // The controller has what its win condition needs (else the countdown step does nothing).
  virtual bool hasCondition() const { return true; }
  // The win condition holds now (a countdown runs).
  virtual bool countdownRuns() const = 0;
  // Game clock (s) the countdown is timed from.
  virtual double countdownFrom() const = 0;
  // The digit and its sound are switched on while the shown value is above this.
  virtual float digitOnAbove() const = 0;

 private:
  void winSequence();

  // The value shown: 3 whenever no countdown runs; the level is won while it is 1.
  float threeSecond = 3;
  float tempSecond = 0;  // whole seconds counted in the current countdown, 0 to 3
  ink::Handle<DrawingController> drawLine;  // on "Draw Line", taken at start
  ink::Handle<ink::GameObject> phaoHoa;  // the fireworks object "Phao Hoa", hidden at start
};

// The win controller of a HUD object: its first CountdownGC that is switched on (a
// collect-wood HUD carries the goal-zone controller switched off beside its own); none: null.
CountdownGC* winControllerOf(const ink::GameObject* hud);

}  // namespace inkfall
