// LoadPenClaim: the pen-claim meter of one pen on the level-complete screen. Wins fill one
// shared value, "PenLoad" (percent, and it may pass 100); the screen shows the meter of the
// lowest-numbered pen not owned yet, and showing it starts it. The pen it awards is read from
// the object's name: the two digits at positions 5 and 6 ("Meter07" is pen 7).
//
// Once shown, the meter waits 1.2 s, then every frame stores its target ("PenLoad" as it was
// plus this win's fill) and moves the bar 0.2 towards it (per frame, not per second) while the
// label counts up one a frame behind it. When the bar reads exactly 100 the claim is offered:
// the win music stops, the prize sound plays, the meter's frame and bar go, the claim button
// and the dark backdrop come and the animator plays "claim_pen". A target above 100 shows as a
// full bar, so a stored value of 100 or more offers the claim in the meter's first frame. The
// claim (the claim button) makes the pen owned and selected, empties the meter, counts the
// claim and removes the meter.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_animator.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

class UIControl;

class LoadPenClaim : public ink::Component {
 public:
  static constexpr float kFull = 100;           // the bar's value that offers the claim
  static constexpr float kStepPerFrame = 0.2f;  // bar travel per frame while filling
  static constexpr double kWaitSeconds = 1.2;   // from the meter's start to the first fill

  ink::Handle<ink::Slider> slider;           // the bar, range 0 to 100
  int sliderPos = 0;                         // "PenLoad" as stored when the meter started
  ink::Handle<ink::Text> claim;              // the value shown: a whole number and "%"
  int penNumber = 0;                         // the pen this meter awards, from the object's name
  int load1 = 0;                             // fill of a 3-star win
  int load2 = 0;                             // fill of any other win
  int tempLoad = 0;                          // the number in `claim`
  ink::Handle<ink::GameObject> claimButton;  // hidden until the meter is full

 private:
  ink::Handle<UIControl> uiControl;  // on "MainUI", taken at start

 public:
  ink::Handle<ink::GameObject> lightEffects;     // not used by the code
  ink::Handle<ink::GameObject> blackBackground;  // shown while the claim is offered
  ink::Handle<ink::Image> backgroundOFF;         // switched off when the meter is full
  ink::Handle<ink::Animator> anim;               // the animator on this object; "claim_pen"

 private:
  bool beginLoad = false;  // set 1.2 s after start: the meter may fill

 public:
  ink::Handle<ink::AudioSource> prizePopup;  // switched on when the meter is full
  ink::Handle<ink::AudioSource> musicWin;    // switched off when the meter is full

 private:
  int levelNumber = 0;  // not used

 public:
  // One frame of filling: stores the target and moves the bar and the label towards it.
  void LoadPen();
  // The claim button: pen `penNumber` owned and selected, the meter empty, the claim counted,
  // the backdrop hidden and this meter gone.
  void ClaimPen();

  // The pen of a meter named `name`: the number in its characters 5 and 6; 0 when they are not
  // two digits.
  static int penNumberFromName(const std::string& name);
  bool loading() const { return beginLoad; }

  void start() override;
  void update() override;

 private:
  void fullCheck();

  float fillFrom_ = 0;  // the bar's value when filling began
  int fillSteps_ = 0;   // frames the bar has moved since
  bool claimed_ = false;
};

}  // namespace inkfall
