/*
 * Draws the world through a second camera into a UI element's rectangle, then an optional cross
 * over its centre. Both share one canvas, so the background is flushed before the world is drawn.
 */
#include "platform/ui/ui_camera_view.h"

#include "platform/core/registry.h"

namespace ink {

void CameraView::drawUI(Canvas& canvas, const UILayout& layout) {
  Camera* cam = camera.get();
  if (!cam || !cam->gameObject().activeInHierarchy()) return;
  const Affine2 ui = canvas.transform();
  Rect pixels = layout.screenBounds();
  if (pixels.w <= 0 || pixels.h <= 0) return;

  canvas.fillRect(layout.localRect(), cam->backgroundColor);
  canvas.flush();
  drawWorld(cam->engine(), canvas, worldToRectMatrix(*cam, pixels), pixels);
  // The cross is laid out in local units, so the UI transform saved above must be back first.
  canvas.setTransform(ui);

  if (centreMark > 0) {
    Vec2 c = layout.size * 0.5f;
    // A tenth-size mark stays visible: the stroke does not go below 1.5 units.
    float w = std::max(1.5f, centreMark * 0.18f);
    canvas.line({c.x - centreMark, c.y}, {c.x + centreMark, c.y}, w, centreMarkColor);
    canvas.line({c.x, c.y - centreMark}, {c.x, c.y + centreMark}, w, centreMarkColor);
  }
}

void CameraView::Close() {
  GameObject* o = frame ? frame.get() : &gameObject();
  o->setActive(false);
}

INK_COMPONENT(CameraView, "CameraView") {
  t.field("camera", &CameraView::camera);
  t.field("centreMark", &CameraView::centreMark);
  t.field("centreMarkColor", &CameraView::centreMarkColor);
  t.field("frame", &CameraView::frame);
  t.field("raycastTarget", &CameraView::raycastTarget);
  t.op("Close", &CameraView::Close);
}

}  // namespace ink
