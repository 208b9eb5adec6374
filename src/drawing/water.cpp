/*
 * Computes a moving water surface from the engine's clock and uses the same curve twice: to draw
 * the water and to give floating bodies their vertical speed. Because both add the same swell to
 * the still level, a stroke settles on the line the player sees.
 */
#include "drawing/water.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace inkfall {

using ink::Vec2;

namespace {
constexpr float kStep = 0.2f;  // world units between the drawn surface's points
}

float Water::swell(float x, double t) const {
  // A zero length or period would divide by zero below; such water lies flat instead.
  if (waveHeight <= 0 || waveLength <= 0 || wavePeriod <= 0) return 0;
  const double k = 2 * ink::kPi / waveLength, w = 2 * ink::kPi / wavePeriod;
  // Two waves that do not repeat together, so the surface never looks like a printed pattern.
  double y = std::sin(k * x - w * t) + 0.35 * std::sin(2.3 * k * x + 1.7 * w * t + 1.1);
  // 1.35 is the sum of both amplitudes (1 + 0.35), so the swell stays within waveHeight either
  // way.
  return float(waveHeight * y / 1.35);
}

float Water::surfaceAt(float x) const { return surface + swell(x, engine().time().clock); }

float Water::floatSpeed(Vec2 centre, float rise) const {
  const float depth = surfaceAt(centre.x) - centre.y;  // below the surface: positive
  // With gain 3 and a rise of 0.83, a depth of 0.1 gives 0.3 units/s, a depth of 1 is capped at
  // 0.83, and 1 above the surface gives −0.83.
  return std::clamp(floatGain * depth, -std::abs(rise), rise);
}

Water* Water::of(ink::Scene& scene) { return scene.findComponent<Water>(); }

void Water::draw(ink::Canvas& canvas) {
  if (right <= left) return;
  ink::Affine2 toLocal = ink::localToWorld(transform()).inverse();
  const double t = engine().time().clock;
  std::vector<Vec2> top;
  const int n = std::max(2, int(std::ceil((right - left) / kStep)) + 1);
  top.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    // The last step is cut short to end on `right`: a width of 0.5 gives points at 0, 0.2, 0.4 and
    // 0.5 from `left`.
    float x = std::min(right, left + kStep * float(i));
    top.push_back({x, surface + swell(x, t)});
  }

  std::vector<Vec2> body;
  body.reserve(top.size() + 2);
  body.push_back(toLocal.apply({left, bottom}));
  for (Vec2 p : top) body.push_back(toLocal.apply(p));
  body.push_back(toLocal.apply({right, bottom}));
  canvas.fillPolygon(body, ink::Paint(tint));

  std::vector<Vec2> line, glint;
  line.reserve(top.size());
  glint.reserve(top.size());
  for (Vec2 p : top) {
    line.push_back(toLocal.apply(p));
    glint.push_back(toLocal.apply(p + Vec2{0, -2.2f * surfaceWidth}));
  }
  // The glint goes first, so the surface line covers it where they meet.
  canvas.strip(glint, surfaceWidth * 0.5f, glintColor);
  canvas.strip(line, surfaceWidth, surfaceColor);
}

INK_COMPONENT(Water, "Water") {
  t.field("sortingOrder", &Water::sortingOrder);
  t.field("surface", &Water::surface);
  t.field("left", &Water::left);
  t.field("right", &Water::right);
  t.field("bottom", &Water::bottom);
  t.field("waveHeight", &Water::waveHeight);
  t.field("waveLength", &Water::waveLength);
  t.field("wavePeriod", &Water::wavePeriod);
  t.field("floatGain", &Water::floatGain);
  t.field("tint", &Water::tint);
  t.field("surfaceColor", &Water::surfaceColor);
  t.field("surfaceWidth", &Water::surfaceWidth);
  t.field("glintColor", &Water::glintColor);
}

}  // namespace inkfall
