/*
 * Moves a platform between two stop objects and draws the track that joins them. ElevateControl
 * handles the HUD flags and then the arrow keys each frame, and both go through moveTowards, so
 * their steps add up within one frame. The HUD is optional: without it the keys still work.
 * ElevatorRail keeps no stops of its own but reads those of its ElevateControl at each draw, so
 * the track follows the stops if they move.
 */
#include "mechanisms/elevate_control.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "play/basic_mode_gc.h"

namespace inkfall {

// ------------------------------------------------------------------ ElevateControl

void ElevateControl::start() {
  ink::GameObject* hub = scene().find("MainUI");
  basicModeGC = hub ? hub->getComponent<BasicModeGC>() : nullptr;
  if (!basicModeGC) {
    ink::Log::warning("ElevateControl on \"" + gameObject().name +
                      "\": no BasicModeGC on \"MainUI\"; only the arrow keys move it");
    // Leaving here also keeps a null hub from being used below.
    return;
  }
  if (ink::GameObject* buttons = hub->findChild(kButtons)) buttons->setActive(true);
}

void ElevateControl::update() {
  Elevate();
  ElevateWithKeyboard();
}

void ElevateControl::moveTowards(const ink::Handle<ink::GameObject>& stop) {
  ink::GameObject* s = stop.get();
  if (!s) return;
  ink::Vec2 at = transform().position().xy();
  ink::Vec2 to = s->transform().position().xy();
  ink::Vec2 gap = to - at;
  float distance = gap.length();
  float step = speed * engine().time().frameTime;
  // Landing exactly on the stop when the step covers the gap prevents overshoot and also a
  // division by zero at distance 0. With a 0.02 s frame the step is 0.004, so a gap of 1 shrinks
  // by 0.4%.
  ink::Vec2 next = step >= distance ? to : at + gap * (step / distance);
  transform().setPosition(ink::Vec3(next, 0));
}

void ElevateControl::Elevate() {
  BasicModeGC* gc = basicModeGC.get();
  if (!gc) return;
  // Both flags are tested, so holding both gives one step each way.
  if (gc->up) moveTowards(maxUp);
  if (gc->down) moveTowards(maxDown);
}

void ElevateControl::ElevateWithKeyboard() {
  const ink::Input& in = engine().input();
  if (in.key(ink::Key::Up)) moveTowards(maxUp);
  if (in.key(ink::Key::Down)) moveTowards(maxDown);
}

INK_COMPONENT(ElevateControl, "ElevateControl") {
  t.field("maxUp", &ElevateControl::maxUp);
  t.field("maxDown", &ElevateControl::maxDown);
  t.op("Elevate", &ElevateControl::Elevate);
  t.op("ElevateWithKeyboard", &ElevateControl::ElevateWithKeyboard);
}

// ------------------------------------------------------------------ ElevatorRail

void ElevatorRail::draw(ink::Canvas& canvas) {
  ElevateControl* e = elevator.get();
  ink::GameObject* up = e ? e->maxUp.get() : nullptr;
  ink::GameObject* down = e ? e->maxDown.get() : nullptr;
  if (!up || !down) return;
  // The canvas draws in this object's local units.
  ink::Vec2 a = transform().inverseTransformPoint(down->transform().position().xy());
  ink::Vec2 b = transform().inverseTransformPoint(up->transform().position().xy());
  ink::Vec2 along = (b - a).normalized();
  // Stops at one point give no direction, so upright is taken and the bars still come out level in
  // local units.
  if (along.lengthSquared() == 0) along = {0, 1};
  ink::Vec2 across{-along.y, along.x};

  ink::Vec2 side = across * (gauge * 0.5f);
  canvas.line(a + side, b + side, width, color);
  canvas.line(a - side, b - side, width, color);
  // Sleepers every half unit tell a rail from a wall.
  float length = ink::distance(a, b);
  // A track 1.2 long gets sleepers at 0.25 and 0.75; the next, at 1.25, would fall past the end.
  for (float d = 0.25f; d < length; d += 0.5f) {
    ink::Vec2 m = a + along * d;
    canvas.line(m + side, m - side, width * 0.7f, color);
  }
  ink::Vec2 bar = across * (stopLength * 0.5f);
  canvas.line(a + bar, a - bar, width * 1.6f, stopColor);
  canvas.line(b + bar, b - bar, width * 1.6f, stopColor);
}

INK_COMPONENT(ElevatorRail, "ElevatorRail") {
  t.field("elevator", &ElevatorRail::elevator);
  t.field("gauge", &ElevatorRail::gauge);
  t.field("width", &ElevatorRail::width);
  t.field("stopLength", &ElevatorRail::stopLength);
  t.field("color", &ElevatorRail::color);
  t.field("stopColor", &ElevatorRail::stopColor);
  t.field("sortingOrder", &ElevatorRail::sortingOrder);
}

}  // namespace inkfall
