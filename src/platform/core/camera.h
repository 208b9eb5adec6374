// Orthographic camera: world units to window pixels and back, landscape 16:9 letterboxed.
#pragma once

#include "platform/base/math.h"
#include "platform/core/object.h"

namespace ink {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half of the visible height, world units
  float aspect = 16.f / 9.f;   // the view keeps this shape; other window shapes get bars
  Color backgroundColor = Color::rgba8(245, 240, 228);
  // Instead of bars, the background colour and the world go on past the view to the window's
  // edges (the view still decides the scale and where the pointer lands).
  bool fillWindow = false;
  // Where the view sits on a window taller than it: 0 at the bottom, 0.5 in the middle, 1 at
  // the top (a level keeps its ground on the window's floor).
  float verticalAlign = 0.5f;

  // The part of a window of `screen` pixels that shows the world.
  Rect viewport(Vec2 screen) const;
  float pixelsPerUnit(Vec2 screen) const;
  // Screen y grows downwards, world y upwards.
  Vec2 worldToScreen(Vec2 world, Vec2 screen) const;
  Vec2 screenToWorld(Vec2 screenPoint, Vec2 screen) const;
  // Visible world size: (2 × orthographicSize × aspect, 2 × orthographicSize).
  Vec2 viewSize() const { return {2 * orthographicSize * aspect, 2 * orthographicSize}; }
};

}  // namespace ink
