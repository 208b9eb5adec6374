// GaiXoay: a spinning obstacle. It turns its object about its own z axis at 50 degrees per
// second (counter-clockwise when `huongXoay` is set, clockwise otherwise) whenever no stroke is
// being drawn, and stands still while one is. Spinners carry the tag "GaiXoay". Their colliders
// have no body of their own: the turning object carries them round.
#pragma once

#include "platform/base/handle.h"
#include "platform/core/object.h"

namespace inkfall {

class DrawingController;

class GaiXoay : public ink::Component {
 public:
  ink::Handle<DrawingController> drawLine;  // on "Draw Line", taken at start
  bool huongXoay = false;          // set: counter-clockwise

  static constexpr float kDegreesPerSecond = 50;

  void start() override;
  void update() override;
};

}  // namespace inkfall
