#include "mechanisms/gai_xoay.h"

#include "drawing/draw_line.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace inkfall {

void GaiXoay::start() {
  ink::GameObject* o = scene().find("Draw Line");
  drawLine = o ? o->getComponent<DrawLine>() : nullptr;
  if (!drawLine)
    ink::Log::warning("GaiXoay on \"" + gameObject().name +
                      "\": no DrawLine on \"Draw Line\"; it never stops for drawing");
}

void GaiXoay::update() {
  DrawLine* d = drawLine.get();
  if (d && d->line) return;  // a stroke is being drawn
  float turn = (huongXoay ? kDegreesPerSecond : -kDegreesPerSecond) * engine().time().frameTime;
  transform().setLocalRotation(transform().localRotation() + turn);
}

INK_COMPONENT(GaiXoay, "GaiXoay") {
  t.field("drawLine", &GaiXoay::drawLine);
  t.field("huongXoay", &GaiXoay::huongXoay);
}

}  // namespace inkfall
