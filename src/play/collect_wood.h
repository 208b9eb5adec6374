// The collect-wood mode: enough pieces of wood in the truck's load zone through the 3-2-1
// countdown win the level.
//
// - CollectWoodGC, the win controller on "MainUI" beside the HUD: the countdown and win
//   sequence of CountdownGC, run by the count the pieces keep; the digit and its sound are on
//   while the shown value is above 0 (not 1 as for the goal zone).
// - WoodBlock, on each piece of wood (tagged "Wood"): counts itself in and out of the load zone
//   (a trigger tagged "Truck"), starts and stops the countdown, and knocks.
// - Box: the same knock for a box.
// The knock sounds are children 1 and 2 of the level object "Wood Audios".
#pragma once

#include <random>
#include <string>

#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"
#include "play/countdown_gc.h"

namespace inkfall {

class CollectWoodGC : public CountdownGC {
 public:
  int countWood = 0;            // pieces of wood in the load zone now (kept by the pieces)
  bool beginCountTime = false;  // the countdown runs (set by the pieces)
  double timeLine = 0;          // game clock (s) the countdown is timed from (set by the pieces)

 protected:
  bool countdownRuns() const override { return beginCountTime; }
  double countdownFrom() const override { return timeLine; }
  float digitOnAbove() const override { return 0; }
};

// A knock: at most once per half second of game clock, one of the two knock sounds, chosen at
// random, on the object stopping to touch another collider.
class Knock {
 public:
  // Plays the knock on child 1 or 2 of `woodAudios` if the clock is more than 0.5 s past
  // `timeLine`, and stamps `timeLine`; otherwise does nothing.
  void knock(ink::GameObject* woodAudios, double clock, double& timeLine);

 private:
  std::minstd_rand pick_{1};
};

class WoodBlock : public ink::Component {
 public:
  ink::Handle<CollectWoodGC> collectWood;  // on "MainUI", taken at start
  int woodMax = 0;  // active objects tagged "Wood" when this piece starts: the level's total
  ink::Handle<ink::GameObject> woodAudios;  // "Wood Audios", taken at start
  double timeLine = 0;  // game clock (s) of the last knock; the template's value until then

  // An entry that brings the count to `count` starts (or re-times) the countdown: exactly all
  // M pieces when there are fewer than 5, else more than half.
  static bool startsCountdown(int count, int woodMax);
  // An exit that brings the count to `count` stops it: fewer than M pieces when there are
  // fewer than 5, else half or fewer.
  static bool stopsCountdown(int count, int woodMax);

  void start() override;
  void onTriggerEnter(const ink::Collision& other) override;
  void onTriggerExit(const ink::Collision& other) override;
  void onCollisionExit(const ink::Collision& other) override;

 private:
  Knock knock_;
};

// WoodCount: the HUD's label of the wood in the truck against the wood the level needs,
// "2 / 4", on an object with a Text.
class WoodCount : public ink::Component {
 public:
  // The pieces the countdown needs out of `woodMax`: all of them below 5, else more than half.
  static int needed(int woodMax);

  void start() override;
  void update() override;

 private:
  ink::Handle<CollectWoodGC> collectWood_;
  ink::Handle<ink::Text> label_;
  int woodMax_ = 0;
  std::string shown_;
};

class Box : public ink::Component {
 public:
  ink::Handle<ink::GameObject> woodAudios;  // "Wood Audios", taken at start
  double timeLine = 0;  // game clock (s) of the last knock; the template's value until then

  void start() override;
  void onCollisionExit(const ink::Collision& other) override;

 private:
  Knock knock_;
};

}  // namespace inkfall
