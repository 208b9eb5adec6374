// Shapes drawn in code in an object's local space: boxes, rounded boxes, circles, polygons,
// stars (ShapeRenderer), and pictures from a Texture (SpriteRenderer).
#pragma once

#include <vector>

#include "platform/base/math.h"
#include "platform/core/registry.h"
#include "platform/render/render.h"

namespace ink {

enum class ShapeKind { Rectangle, RoundedRectangle, Circle, Polygon, Star, Capsule };

class ShapeRenderer : public Renderer2D {
 public:
  ShapeKind shape = ShapeKind::Rectangle;
  Vec2 size{1, 1};             // local units; a circle with two different sides is an ellipse
  Vec2 offset;                 // centre of the shape, local units
  float cornerRadius = 0.15f;  // rounded rectangle
  std::vector<Vec2> points;    // polygon, local units about `offset`
  Color color = Color::rgba8(236, 170, 120);
  // When it has keys, fills instead of `color`.
  Gradient gradient;
  GradientDirection gradientDirection = GradientDirection::Vertical;
  Color outlineColor = Color::rgba8(70, 60, 80);
  float outlineWidth = 0;  // local units; 0 draws no outline
  // A soft shadow under the shape, offset in local units (alpha 0: none).
  Color shadowColor = Color::rgba8(0, 0, 0, 0);
  Vec2 shadowOffset{0.06f, -0.08f};

  void draw(Canvas& canvas) override;
  // The shape's outline as points (local units), for tools and tests.
  std::vector<Vec2> outlinePoints(int segments = 24) const;
};

class SpriteRenderer : public Renderer2D {
 public:
  TexturePtr texture;  // set by code (procedural pictures)
  Vec2 size{1, 1};     // local units
  Vec2 offset;
  Color color;  // tint
  bool flipX = false, flipY = false;

  void draw(Canvas& canvas) override;
};

}  // namespace ink
