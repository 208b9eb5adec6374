/*
 * Draws filled and outlined shapes and textured rectangles onto a Canvas, and registers both
 * components' fields so they can be read from data. Geometry starts from a box centred on
 * `offset`, except for polygons, which use their own points and ignore `size`. A shape is painted
 * in layers, shadow first, then fill, then outline, so each covers the one before. Drawing changes
 * none of the component's fields.
 */
#include "platform/render/shapes.h"

#include <algorithm>

namespace ink {

namespace {

// Rect is stored by its minimum corner: centre (0, 0) and size (1, 1) give {-0.5, -0.5, 1, 1}.
Rect boxAround(Vec2 centre, Vec2 size) {
  return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

}  // namespace

std::vector<Vec2> ShapeRenderer::outlinePoints(int segments) const {
  std::vector<Vec2> out;
  Rect b = boxAround(offset, size);
  switch (shape) {
    case ShapeKind::Rectangle:
      out = {{b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
      break;
    case ShapeKind::Circle:
      shapeEllipse(b, segments, out);
      break;
    case ShapeKind::Polygon:
      for (Vec2 p : points) out.push_back(offset + p);
      break;
    default: {
      // Rounded shapes: corners of radius r.
      float r = shape == ShapeKind::Capsule ? std::min(b.w, b.h) * 0.5f
                                            : std::min(cornerRadius, std::min(b.w, b.h) * 0.5f);
      // Each corner gets a quarter of the segments, but at least two: 24 gives 6 steps, so 7
      // points per corner and 28 in all.
      int per = std::max(2, segments / 4);
      // The order must follow the angle: corner k is swept from k to k + 1 quarter turns, so the
      // first centre is the one towards +x and +y. Another order would make the outline cross
      // itself.
      const Vec2 centres[4] = {{b.x + b.w - r, b.y + b.h - r},
                               {b.x + r, b.y + b.h - r},
                               {b.x + r, b.y + r},
                               {b.x + b.w - r, b.y + r}};
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= per; ++i) {
          // Both ends of the quarter turn are included, so the straight sides come from joining
          // one corner's last point to the next corner's first.
          float a = kPi / 2 * (float(k) + float(i) / float(per));
          out.push_back(centres[k] + Vec2{std::cos(a), std::sin(a)} * r);
        }
    }
  }
  return out;
}

void ShapeRenderer::draw(Canvas& canvas) {
  Rect b = boxAround(offset, size);
  bool useGradient = !gradient.keys.empty();
  // Fills the shape moved by `shift`, so shadow and body share the same geometry code and cannot
  // drift apart.
  auto fill = [&](Vec2 shift, const Paint& paint) {
    Rect r{b.x + shift.x, b.y + shift.y, b.w, b.h};
    switch (shape) {
      case ShapeKind::Rectangle:
        canvas.fillRect(r, paint);
        break;
      case ShapeKind::RoundedRectangle:
        canvas.fillRoundedRect(r, cornerRadius, paint);
        break;
      case ShapeKind::Capsule:
        canvas.fillRoundedRect(r, std::min(r.w, r.h) * 0.5f, paint);
        break;
      case ShapeKind::Circle:
        // Two different sides make an ellipse.
        canvas.fillEllipse(r, paint);
        break;
      case ShapeKind::Star:
        canvas.fillStar(r, paint);
        break;
      case ShapeKind::Polygon: {
        std::vector<Vec2> p;
        for (Vec2 q : points) p.push_back(q + offset + shift);
        canvas.fillPolygon(p, paint);
        break;
      }
    }
  };
  // The shadow is the whole shape filled once more in a single colour, without the gradient. Zero
  // alpha skips it.
  if (shadowColor.a > 0) fill(shadowOffset, Paint(shadowColor));
  if (useGradient)
    fill({}, Paint(gradient, gradientDirection));
  else
    fill({}, Paint(color));
  if (outlineWidth > 0 && outlineColor.a > 0) {
    switch (shape) {
      case ShapeKind::Rectangle:
        canvas.outlineRect(b, outlineWidth, outlineColor);
        break;
      case ShapeKind::RoundedRectangle:
        canvas.outlineRoundedRect(b, cornerRadius, outlineWidth, outlineColor);
        break;
      case ShapeKind::Capsule:
        canvas.outlineRoundedRect(b, std::min(b.w, b.h) * 0.5f, outlineWidth, outlineColor);
        break;
      case ShapeKind::Circle:
        // Sides are compared with a small tolerance, so rounding does not send a true circle down
        // the ellipse path.
        if (std::fabs(size.x - size.y) < 1e-4f) {
          canvas.outlineCircle(offset, size.x * 0.5f, outlineWidth, outlineColor);
        } else {
          std::vector<Vec2> p;
          // The segment count is taken from the larger half side, so the long axis sets how finely
          // the ellipse is divided.
          shapeEllipse(b, canvas.circleSegments(std::max(size.x, size.y) * 0.5f), p);
          canvas.outlinePolygon(p, outlineWidth, outlineColor);
        }
        break;
      case ShapeKind::Star:
      case ShapeKind::Polygon: {
        std::vector<Vec2> p = shape == ShapeKind::Polygon ? outlinePoints() : std::vector<Vec2>{};
        if (shape == ShapeKind::Star) {
          // Ten points, 36 degrees apart from the +y direction, alternate between tips at full
          // reach and notches at 0.45 of it. In a 1 by 1 box the first tip is (0, 0.5) from the
          // centre and the next notch about (-0.13, 0.18).
          for (int i = 0; i < 10; ++i) {
            float a = kPi / 2 + kPi * float(i) / 5.f;
            float f = (i % 2) ? 0.45f : 1.f;
            p.push_back(offset + Vec2{std::cos(a) * b.w * 0.5f * f, std::sin(a) * b.h * 0.5f * f});
          }
        }
        canvas.outlinePolygon(p, outlineWidth, outlineColor);
        break;
      }
    }
  }
}

void SpriteRenderer::draw(Canvas& canvas) {
  if (!texture) return;
  Rect r = boxAround(offset, size);
  // A flip starts at the opposite edge with a negative extent, covering the same area mirrored: x
  // -0.5, width 1 becomes x 0.5, width -1. Both flips can apply together, as each changes only its
  // own axis.
  if (flipX) r = {r.x + r.w, r.y, -r.w, r.h};
  if (flipY) r = {r.x, r.y + r.h, r.w, -r.h};
  canvas.drawTexture(*texture, r, color);
}

// ------------------------------------------------------------------ data

template <>
struct FieldTraits<ShapeKind> {
  // Also handed to readEnumField below, so a new kind has to be added both to this text and to the
  // `names` table.
  static const char* name() {
    return "\"rectangle\", \"roundedRectangle\", \"circle\", \"polygon\", \"star\" or \"capsule\"";
  }
  static void read(const json& j, ShapeKind& out, FieldContext&) {
    static const std::pair<const char*, ShapeKind> names[] = {
        {"rectangle", ShapeKind::Rectangle}, {"roundedRectangle", ShapeKind::RoundedRectangle},
        {"circle", ShapeKind::Circle},       {"polygon", ShapeKind::Polygon},
        {"star", ShapeKind::Star},           {"capsule", ShapeKind::Capsule}};
    readEnumField(j, out, names, name());
  }
};

// The strings are the keys used in data, so renaming one breaks data that uses the old key, even
// if the member stays the same.
INK_COMPONENT(ShapeRenderer, "ShapeRenderer") {
  t.field("shape", &ShapeRenderer::shape);
  t.field("size", &ShapeRenderer::size);
  t.field("offset", &ShapeRenderer::offset);
  t.field("cornerRadius", &ShapeRenderer::cornerRadius);
  t.field("points", &ShapeRenderer::points);
  t.field("color", &ShapeRenderer::color);
  t.field("gradient", &ShapeRenderer::gradient);
  t.field("gradientDirection", &ShapeRenderer::gradientDirection);
  t.field("outlineColor", &ShapeRenderer::outlineColor);
  t.field("outlineWidth", &ShapeRenderer::outlineWidth);
  t.field("shadowColor", &ShapeRenderer::shadowColor);
  t.field("shadowOffset", &ShapeRenderer::shadowOffset);
  t.field("sortingOrder", &ShapeRenderer::sortingOrder);
}

// `texture` has no field here: code has to set it, and draw() skips a sprite without one.
INK_COMPONENT(SpriteRenderer, "SpriteRenderer") {
  t.field("size", &SpriteRenderer::size);
  t.field("offset", &SpriteRenderer::offset);
  t.field("color", &SpriteRenderer::color);
  t.field("flipX", &SpriteRenderer::flipX);
  t.field("flipY", &SpriteRenderer::flipY);
  t.field("sortingOrder", &SpriteRenderer::sortingOrder);
}

}  // namespace ink
