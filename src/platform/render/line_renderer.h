// LineRenderer: a polyline drawn as a mitered strip with round caps, in its object's local space,
// so the picture moves with the body. The strip is built once in local units whenever the line
// changes, and each frame only re-transformed.
#pragma once

#include <vector>

#include "platform/base/math.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace ink {

// Pens' looks, drawn in code along the stroke.
enum class LinePattern {
  Solid,
  Dashed,   // dashes `patternLength` × width long, gaps of the same length
  Dotted,   // round dots every `patternLength` × width
  Striped,  // bands alternating the gradient with `patternColor`
  Outlined  // a rim of `patternColor`, a quarter of the width each side
};

class LineRenderer : public Renderer2D {
 public:
  // --- Fields (data files set these) ---
  std::vector<Vec3> positions;  // local space
  float startWidth = 0.1f;      // world units
  float endWidth = 0.1f;
  Gradient colorGradient = Gradient::solid(Color::rgba8(58, 64, 92));
  LinePattern pattern = LinePattern::Solid;
  Color patternColor = Color::rgba8(255, 255, 255);
  float patternLength = 2;  // in stroke widths
  // Segments per round cap (at least 2); more look rounder on wide lines.
  int capVertices = 8;

  // --- Positions ---
  int positionCount() const { return int(positions.size()); }
  void setPositionCount(int n);
  Vec3 getPosition(int i) const;
  void setPosition(int i, Vec3 p);
  void setPositions(std::vector<Vec3> points);
  void addPosition(Vec3 p);

  void setWidth(float start, float end);
  void setColorGradient(Gradient g);
  void setPattern(LinePattern p, Color color, float length);
  // Call after writing the public fields directly.
  void markDirty() { dirty_ = true; }

  float widthAt(float t) const { return lerp(startWidth, endWidth, t); }
  // Total length of the polyline, local units.
  float length() const;

  void draw(Canvas& canvas) override;

  // The cached triangles in local units (for tests and tools).
  const std::vector<Vertex>& localVertices();
  const std::vector<int>& localIndices();

 private:
  void rebuild();

  bool dirty_ = true;
  std::vector<Vertex> verts_;
  std::vector<int> idx_;
};

// Builds the strip triangles of a polyline in its own units: per-point widths and colours,
// mitered joins (bevelled past a miter limit), round caps, a dot for a single point. The same
// builder serves LineRenderer and Canvas::strip.
void buildStrip(std::span<const Vec2> points, std::span<const float> widths,
                std::span<const Color> colors, int capVertices, std::vector<Vertex>& verts,
                std::vector<int>& idx);

}  // namespace ink
