// BasicModeGC: the win controller of goal-zone levels, on "MainUI" beside the HUD. While a box
// rests in the goal zone it counts 3-2-1 on the HUD; while the count shows 1 the level is won:
// drawing stops, the fireworks and the win music play and the win panel comes up. It also
// holds the two flags of the level's elevator buttons.
#pragma once

#include "drawing/draw_line.h"
#include "platform/audio/audio.h"
#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"
#include "play/target.h"

namespace inkfall {

class BasicModeGC : public ink::Component {
 private:
  ink::Handle<Target> target;  // on the object "Target", taken at start

 public:
  ink::Handle<ink::GameObject> winGame;  // the win panel, hidden until the win
  ink::Handle<ink::Text> countTime;      // the countdown digit; switched off when none runs

 private:
  // The value shown: 3 whenever no box is in the zone; the level is won while it is 1.
  float threeSecond = 3;
  float tempSecond = 0;  // whole seconds counted in the current countdown, 0 to 3

 public:
  bool up = false;    // the elevator's up button is held
  bool down = false;  // the elevator's down button is held

 private:
  ink::Handle<DrawLine> drawLine;        // on "Draw Line", taken at start
  ink::Handle<ink::GameObject> phaoHoa;  // the fireworks object "Phao Hoa", hidden at start

 public:
  ink::Handle<ink::AudioSource> countTimeAudio;  // switched on and off
  ink::Handle<ink::AudioSource> fireWork;        // played and stopped
  ink::Handle<ink::AudioSource> musicWin;        // played
  ink::Handle<ink::AudioSource> musicIngame;     // switched on and off
  ink::Handle<ink::AudioSource> truckIdling;     // levels with a truck only

  // The win check. It keeps no record of having fired: every frame with the count at 1 (about a
  // second of frames) restarts the firework sound and starts another win sequence.
  void WinGame();
  // The countdown, timed from the latest entry into the zone.
  void CountTimeWin();
  void ElevateUp();
  void ElevateDown();
  void NotElevate();

  float shownValue() const { return threeSecond; }
  float countedSeconds() const { return tempSecond; }

  void start() override;
  void update() override;

 private:
  void winSequence();
};

}  // namespace inkfall
