/*
 * Rotates an obstacle a little each frame and skips the frame while the drawing controller reports
 * a stroke; without a controller it keeps turning.
 */
#include "mechanisms/gai_xoay.h"

#include "drawing/drawing_controller.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace inkfall {

void GaiXoay::start() {
  drawLine = DrawingController::of(scene());
  if (!drawLine)
    ink::Log::warning("GaiXoay on \"" + gameObject().name +
                      "\": no drawing controller on \"Draw Line\"; it never stops for drawing");
}

void GaiXoay::update() {
  DrawingController* d = drawLine.get();
  if (d && d->drawing()) return;  // a stroke is being drawn
  // Scaling by the frame time keeps the pace even at any frame rate: a 0.02 s frame turns it 1
  // degree.
  float turn = (huongXoay ? kDegreesPerSecond : -kDegreesPerSecond) * engine().time().frameTime;
  transform().setLocalRotation(transform().localRotation() + turn);
}

INK_COMPONENT(GaiXoay, "GaiXoay") {
  t.field("drawLine", &GaiXoay::drawLine);
  t.field("huongXoay", &GaiXoay::huongXoay);
}

}  // namespace inkfall
