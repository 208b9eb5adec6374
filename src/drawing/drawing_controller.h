// DrawingController: what a level's drawing controller shows the rest of the game, whichever it
// is. A level has one on its object "Draw Line": DrawLine (the pen that traces around walls) or
// TempDrawLine (strokes at the finger, a fixed set of pieces held still while drawing). The HUD,
// the win controllers, the pause and win panels, the pen cursor, the spinners and the level
// probe ask it through this face only, so a level shell may carry either controller.
#pragma once

#include "platform/base/math.h"
#include "platform/core/object.h"

namespace ink {
class Scene;
}

namespace inkfall {

class DrawingController : public ink::Component {
 public:
  // A stroke is being drawn (the finger is down and the stroke exists).
  virtual bool drawing() const = 0;
  // Where the ink is, in world units: the pen of DrawLine, the finger of TempDrawLine.
  virtual ink::Vec2 drawPoint() const = 0;
  // Strokes finished in this level.
  virtual int strokesFinished() const = 0;
  // A press at `at` (world units) would be refused by the controller's blocking layers.
  virtual bool refusesPressAt(ink::Vec2 at) = 0;

  // The controller on the level's "Draw Line" (active objects only); null when there is none.
  static DrawingController* of(ink::Scene& scene);
};

}  // namespace inkfall
