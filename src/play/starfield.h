// The sky of space levels, behind everything and as far as the window reaches whatever its
// shape: a deep fill, then stars on a fixed scatter (the same sky every time), each twinkling
// at its own pace on the game clock, a few of them larger with four rays.
#pragma once

#include "platform/base/math.h"
#include "platform/render/render.h"

namespace inkfall {

class Starfield : public ink::Renderer2D {
 public:
  ink::Color skyColor = ink::Color::rgba8(22, 24, 52);
  ink::Color starColor = ink::Color::rgba8(255, 250, 235);
  float cell = 0.9f;        // world units: one star somewhere in every cell of this size
  float starSize = 0.035f;  // radius of an ordinary star, world units
  float twinkle = 0.5f;     // how far a star dims at its faintest (0-1)

  // Where the star of cell (i, j) sits, its size factor and its twinkle's pace and phase,
  // from a hash of the cell (no state).
  struct Star {
    ink::Vec2 at;
    float size;
    float pace;
    float phase;
    bool bright;
  };
  Star starOf(long i, long j) const;

  void draw(ink::Canvas& canvas) override;
};

}  // namespace inkfall
