// MiniCamera: keeps its object (the mini camera, a Camera of its own) on the world position of
// `pen`, all three coordinates, every frame. The HUD's inset (a CameraView under "MainUI") shows
// what it sees: a close-up of the stroke at the pen while the finger covers it.
#pragma once

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"

namespace inkfall {

class UIControl;

class MiniCamera : public ink::Component {
 private:
  ink::Handle<UIControl> uiControl;  // on "MainUI", taken at start

 public:
  ink::Handle<ink::GameObject> pen;  // the object followed; none: the drawing pen ("Pen" tag)
  ink::Vec3 offset;                  // kept for the scene; not applied

  void start() override;
  void update() override;
};

}  // namespace inkfall
