// CameraView: a UI element that shows the world as a second camera sees it, inside the
// element's rectangle (a picture-in-picture inset). The camera is an ordinary Camera component
// on an object of the scene; its position, orthographicSize and aspect decide what is shown,
// its background colour fills the inset first. The world is drawn with the same draw
// components and order as the main view, clipped to the rectangle.
#pragma once

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/camera.h"
#include "platform/ui/ui.h"

namespace ink {

class CameraView : public UIElement {
 public:
  Handle<Camera> camera;
  // A small cross on the view's centre (where the camera's object is), 0 for none; reference
  // pixels.
  float centreMark = 0;
  Color centreMarkColor = Color::rgba8(91, 82, 112, 200);
  Handle<GameObject> frame;  // what Close hides (the inset with its frame); empty: this object

  CameraView() { raycastTarget = false; }
  // Hides the inset (a close button calls it).
  void Close();
  void drawUI(Canvas& canvas, const UILayout& layout) override;
};

}  // namespace ink
