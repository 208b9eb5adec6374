// Tutorials of the levels that teach something new.
//
// Tutorial: hint objects in two sets. `tuto` goes at the player's first touch; `noOFF` stays
// until the level is won. Winning with the tutorial on marks it done ("Tutorial" + level = 5),
// and every later play of the level starts with both sets removed.
//
// TutorialDraw: a hand (the object's first child) that traces a path (the other children, in
// order) at `speed` world units per second, vanishes at the end, comes back on the first point
// a second later, rests there about a second more, and traces again.
#pragma once

#include <vector>

#include "platform/base/handle.h"
#include "platform/core/object.h"

namespace inkfall {

class Tutorial : public ink::Component {
 public:
  std::vector<ink::Handle<ink::GameObject>> tuto;   // removed at the first touch
  std::vector<ink::Handle<ink::GameObject>> noOFF;  // removed when the level is won
  ink::Handle<ink::GameObject> win;                 // the win panel: shown means won
  int level = 0;                                    // the level in the key "Tutorial" + level

  // Start: a tutorial done before removes its objects (noOFF first, then tuto).
  void start() override;
  // While the pointer is down: tuto goes. Once the win panel shows: the mark is stored,
  // then noOFF and tuto go. Both repeat every frame their condition holds.
  void update() override;

 private:
  void remove(std::vector<ink::Handle<ink::GameObject>>& objects);
};

class TutorialDraw : public ink::Component {
 public:
  std::vector<ink::Handle<ink::GameObject>> points;  // children 1..n−1, taken at start
  int location = 0;                   // index in `points` of the point the hand is heading for
  float speed = 3;                    // world units per second
  ink::Handle<ink::GameObject> hand;  // child 0, taken at start

  static constexpr double kRestart = 1.0;  // seconds from vanishing to reappearing

  // Start: takes the hand and the path from the children and puts the hand on the first point.
  void start() override;
  void update() override { AutoDrawLine(); }
  // One frame of the hand: towards point `location` (z 0), else at the last point vanish and
  // start a restart timer (one per frame while it waits there), else head for the next point.
  void AutoDrawLine();

 private:
  void restart();
};

}  // namespace inkfall
