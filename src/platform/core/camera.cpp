/*
 * Maps between world units and window pixels through the viewport, the rectangle of the window
 * that keeps the camera's aspect. Both directions take their scale from that rectangle's height
 * over twice the orthographic size, so one undoes the other.
 */
#include "platform/core/camera.h"

#include <algorithm>

#include "platform/core/registry.h"

namespace ink {

Rect Camera::viewport(Vec2 screen) const {
  float w = screen.x, h = screen.y;
  if (w <= 0 || h <= 0) return {};
  if (w / h > aspect) {  // wider than the view: bars left and right
    float vw = h * aspect;
    return {(w - vw) * 0.5f, 0, vw, h};
  }
  float vh = w / aspect;
  float below = std::clamp(verticalAlign, 0.f, 1.f);
  // A 1280 by 800 window at 16:9 gives a height of 720 and 80 spare pixels: alignment 0.5 puts y
  // at 40, alignment 1 at 0.
  return {0, (h - vh) * (1 - below), w, vh};
}

float Camera::pixelsPerUnit(Vec2 screen) const {
  Rect v = viewport(screen);
  return v.h / (2 * orthographicSize);
}

Vec2 Camera::worldToScreen(Vec2 world, Vec2 screen) const {
  Rect v = viewport(screen);
  float ppu = v.h / (2 * orthographicSize);
  Vec2 c = transform().position().xy();
  return {v.x + v.w * 0.5f + (world.x - c.x) * ppu, v.y + v.h * 0.5f - (world.y - c.y) * ppu};
}

Vec2 Camera::screenToWorld(Vec2 p, Vec2 screen) const {
  Rect v = viewport(screen);
  float ppu = v.h / (2 * orthographicSize);
  // A window without area has an empty viewport and so a zero scale, which must not be divided by.
  if (ppu <= 0) return {};
  Vec2 c = transform().position().xy();
  return {c.x + (p.x - (v.x + v.w * 0.5f)) / ppu, c.y - (p.y - (v.y + v.h * 0.5f)) / ppu};
}

// Level and scene files place their camera: {"type": "Camera", "orthographicSize": 5, ...}.
INK_COMPONENT(Camera, "Camera") {
  t.field("orthographicSize", &Camera::orthographicSize);
  t.field("aspect", &Camera::aspect);
  t.field("backgroundColor", &Camera::backgroundColor);
  t.field("fillWindow", &Camera::fillWindow);
  t.field("verticalAlign", &Camera::verticalAlign);
}

}  // namespace ink
