/*
 * Paints the visible part of an endless sky without storing any star. draw finds the grid cells
 * the window touches and asks starOf for the one star in each; starOf hashes the cell's indices,
 * so a star stays the same from frame to frame and only its alpha follows the clock.
 */
#include "play/starfield.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace inkfall {

namespace {

uint32_t mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

// 24 bits fit a float exactly, so the result lies in 0 to just under 1.
float unit(uint32_t h) { return float(h & 0xffffff) / float(0x1000000); }

constexpr long kMostCells = 20000;  // a guard against a cell far too small for the window

}  // namespace

Starfield::Star Starfield::starOf(long i, long j) const {
  uint32_t h = mix(uint32_t(i) * 0x9e3779b1U ^ mix(uint32_t(j) + 0x632be5abU));
  Star s;
  // Keeps the star within the middle 80% of its cell: with cell 0.9 and i 2, x lies between 1.89
  // and 2.61.
  s.at = {(float(i) + 0.1f + 0.8f * unit(h)) * cell, (float(j) + 0.1f + 0.8f * unit(mix(h))) * cell};
  uint32_t g = mix(h + 1);
  s.size = 0.5f + unit(g);
  s.pace = 0.6f + 1.8f * unit(mix(g));
  s.phase = 6.2831853f * unit(mix(g + 7));
  // About one star in 17 is bright.
  s.bright = (mix(g + 13) % 17) == 0;
  return s;
}

void Starfield::draw(ink::Canvas& canvas) {
  ink::Vec2 screen = engine().screenSize();
  ink::Affine2 toLocal = canvas.transform().inverse();
  ink::Vec2 a = toLocal.apply({0, 0}), b = toLocal.apply(screen);
  float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  canvas.fillRect({x0, y0, x1 - x0, y1 - y0}, skyColor);
  if (cell <= 0) return;
  // Rounding down matters left of the origin: x0 -0.5 with cell 0.9 gives cell -1, where
  // truncation would give 0 and lose that column.
  long i0 = long(std::floor(x0 / cell)), i1 = long(std::floor(x1 / cell));
  long j0 = long(std::floor(y0 / cell)), j1 = long(std::floor(y1 / cell));
  // Past the limit only the sky fill is left.
  if ((i1 - i0 + 1) * (j1 - j0 + 1) > kMostCells) return;
  const double clock = engine().time().clock;
  for (long i = i0; i <= i1; ++i) {
    for (long j = j0; j <= j1; ++j) {
      Star s = starOf(i, j);
      // Swings between 1 and 1 - twinkle: at 0.5, a sine of 1 halves the alpha and a sine of -1
      // leaves it whole.
      float glow = 1 - twinkle * 0.5f * (1 + float(std::sin(clock * s.pace + s.phase)));
      ink::Color c = starColor;
      c.a *= glow;
      float r = starSize * s.size * (s.bright ? 1.8f : 1);
      canvas.fillCircle(s.at, r, c);
      if (s.bright) {
        ink::Color ray = c;
        ray.a *= 0.6f;
        canvas.fillRect({s.at.x - r * 3, s.at.y - r * 0.18f, r * 6, r * 0.36f}, ray);
        canvas.fillRect({s.at.x - r * 0.18f, s.at.y - r * 3, r * 0.36f, r * 6}, ray);
      }
    }
  }
}

INK_COMPONENT(Starfield, "Starfield") {
  t.field("sortingOrder", &Starfield::sortingOrder);
  t.field("skyColor", &Starfield::skyColor);
  t.field("starColor", &Starfield::starColor);
  t.field("cell", &Starfield::cell);
  t.field("starSize", &Starfield::starSize);
  t.field("twinkle", &Starfield::twinkle);
}

}  // namespace inkfall
