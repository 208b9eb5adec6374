// Water: the body of water of a water level, on a level object of its own. It is drawn over the
// level (a blue tint over everything under the surface, the surface as a line that swells
// gently) and it is what water strokes float in: a stroke rises while it is under the surface,
// settles on the swell once it reaches it (so it bobs with the waves) and sinks back to it when
// it is above. A stroke keeps the slant it was drawn with; a load makes it float deeper, and
// one too light for its load goes under.
//
// Everything is in world units: the still surface at `surface` holds across the whole level
// (a stroke over a bank that stands out of the water sinks onto the bank); the water is drawn
// from `left` to `right` and down to `bottom`, between the banks. A level without a Water
// keeps the plain rise (up for good).
#pragma once

#include "platform/base/math.h"
#include "platform/render/render.h"

namespace ink {
class Scene;
}

namespace inkfall {

class Water : public ink::Renderer2D {
 public:
  float surface = 0;                      // world y of the still surface
  float left = -9.5f, right = 9.5f;       // world x of the drawn water's sides
  float bottom = -5.5f;                   // world y of the drawn water's floor
  float waveHeight = 0.06f;               // the swell's height above and below the still level
  float waveLength = 3.6f;                // world units between crests
  float wavePeriod = 2.8f;                // seconds for a crest to pass
  float floatGain = 3;                    // 1/s: how quickly a stroke settles on the swell
  ink::Color tint = ink::Color::rgba8(74, 160, 222, 80);
  ink::Color surfaceColor = ink::Color::rgba8(52, 132, 196, 230);
  float surfaceWidth = 0.06f;
  ink::Color glintColor = ink::Color::rgba8(255, 255, 255, 110);

  Water() { sortingOrder = 25; }  // over strokes (20) and bodies, under the flag (30)

  // The height of the surface at `x` now (the still surface plus the swell).
  float surfaceAt(float x) const;
  // The vertical speed of a floating body centred at `centre` that rises at `rise` under
  // water: `rise` deep down, easing onto the swell near the surface, sinking back (at most as
  // fast) above it.
  float floatSpeed(ink::Vec2 centre, float rise) const;

  // The level's water, or null when it has none.
  static Water* of(ink::Scene& scene);

  void draw(ink::Canvas& canvas) override;

 private:
  float swell(float x, double t) const;
};

}  // namespace inkfall
