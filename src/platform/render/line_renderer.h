// LineRenderer: a polyline drawn as a mitered strip with round caps, in its object's local space,
// so the picture moves with the body. The strip is built in local units when the line changes,
// and each frame only re-transformed.
//
// A line that grows by appended positions (a stroke being drawn) keeps what it has built and
// adds to it: only the last piece of the strip (the last joins, the end cap, the pattern's last
// bands) is made again, so a new point costs the same at any length. The strip follows the
// positions simplified within 3 % of the line's width (points a finger puts in a straight run add
// no triangles; the software renderer's cost is per triangle); the colour gradient runs along
// the strip's length. A gradient is drawn as bands of one colour (one 8-bit step each): the
// software renderer fills a triangle of one colour many times faster than a shaded one.
#pragma once

#include <functional>
#include <memory>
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
  // Points of the strip's polyline (the positions simplified), local units.
  int stripPointCount();

  LineRenderer();
  ~LineRenderer() override;

 private:
  struct Mesh;
  void changed();  // anything but appended positions: build again from the start
  void rebuildMesh();  // brings the mesh up to date with the positions (only when drawn or asked)
  void paint();    // gives the mesh's vertices their colours along the gradient
  void picture(float pixelScale);  // the triangles drawn when the colour varies
  void updateBands(const std::function<float(float)>& halfWidth);  // arc length -> half width

  bool dirty_ = true;
  size_t built_ = 0;         // positions the mesh has taken
  bool appendOnly_ = false;  // since the last build only positions past built_ changed
  std::unique_ptr<Mesh> mesh_;
};

// Builds the strip triangles of a polyline in its own units: per-point widths and colours,
// mitered joins (bevelled past a miter limit), round caps, a dot for a single point. The same
// builder serves LineRenderer and Canvas::strip.
void buildStrip(std::span<const Vec2> points, std::span<const float> widths,
                std::span<const Color> colors, int capVertices, std::vector<Vertex>& verts,
                std::vector<int>& idx);

}  // namespace ink
