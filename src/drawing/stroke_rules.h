// What the game's stroke bodies and drawing controllers have in common, kept in one place so
// the variants cannot drift apart:
//   - the point list of a stroke (spacing test, picture, edge outline, circles, the water push)
//     shared by `Line` and `Line1`;
//   - the pens' widths, the level's ink and the stroke made from a pen's template, shared by
//     `DrawLine` and `TempDrawLine`.
#pragma once

#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/camera.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"

namespace inkfall {
class Line;
class Water;
}

namespace inkfall::stroke {

// ---------------------------------------------------------------- a stroke's point list

// Offers `newPoint` to a stroke whose accepted points are `points` (`pointsCount` of them) and
// whose last accepted point is `lastPoint`. The first two points are always accepted; later
// ones only at least `minDistance` from the last. An accepted point is appended to the list,
// to the picture and, from the second point on, to the edge outline. True when accepted.
bool appendPoint(std::vector<ink::Vec2>& points, int& pointsCount, ink::Vec2 newPoint,
                 ink::Vec2 lastPoint, float minDistance, ink::LineRenderer* renderer,
                 ink::EdgeCollider2D* edge);
// The last accepted point (the picture's last position); (0, 0), the stroke's own origin, for
// a stroke without points.
ink::Vec2 lastPoint(const ink::LineRenderer* renderer, const std::vector<ink::Vec2>& points,
                    int pointsCount);
// One more circle collider on `object` at `at` (local units), of the edge's material.
void addCircle(ink::GameObject& object, const ink::EdgeCollider2D* edge, ink::Vec2 at,
               float radius);
// Picture width and edge radius (half the width); answers the circle radius (half the width).
float setWidth(ink::LineRenderer* renderer, ink::EdgeCollider2D* edge, float width);
// The water push: straight up at 50 × frame time (clamped to a second) units per second, no
// sideways drift (0.83 units/s at 60 fps); see floatUp.
void waterPush(ink::Rigidbody2D& rb, float frameTime, const Water* pool);
// A water stroke's velocity: straight up at `rise`, no sideways drift. With the level's pool
// (`pool`, found once by the stroke when it starts; null without one) the rise eases onto the
// swell near the surface and turns into a sink above it, and the stroke keeps the slant it was
// drawn with (no spin).
void floatUp(ink::Rigidbody2D& rb, float rise, const Water* pool);

// ---------------------------------------------------------------- pens and ink

// A finished stroke's mass: 0.02 kg a point, strokes of more than 100 points weigh as 100 do.
inline constexpr float kMassPerPoint = 0.02f;
inline constexpr int kMaxMassPoints = 100;
float strokeMass(int points);

// World units: 0.1, or 0.12 / 0.16 / 0.14 for pens 6 / 7 / 9.
float penWidth(int penIndex);

// A level's ink: at most `strokeLimit` finished strokes holding at most `pointLimit` points in
// all. Data files give 1-kMaxStrokeLimit strokes and kMinPointLimit-kMaxPointLimit points; the
// defaults are what Shared/DrawLine gives every level.
inline constexpr int kDefaultStrokeLimit = 300;
inline constexpr int kDefaultPointLimit = 10000;
inline constexpr int kMaxStrokeLimit = 2000;
inline constexpr int kMinPointLimit = 100;
inline constexpr int kMaxPointLimit = 200000;
// A new stroke may start: neither limit is spent (a stroke needs two points at least).
bool inkLeft(int strokesFinished, int pointsFinished, int strokeLimit, int pointLimit);
// An ink limit from a data file: a whole number from `least` to `most`.
int readLimit(const ink::json& j, ink::FieldContext& ctx, int least, int most, const char* what);
// Registers "strokeLimit" and "pointLimit" of a controller with those two members.
template <class C>
void describeInk(ink::TypeBuilder<C>& t) {
  t.custom("strokeLimit", [](C& c, const ink::json& j, ink::FieldContext& ctx) {
    c.strokeLimit = readLimit(j, ctx, 1, kMaxStrokeLimit, "strokes");
  });
  t.custom("pointLimit", [](C& c, const ink::json& j, ink::FieldContext& ctx) {
    c.pointLimit = readLimit(j, ctx, kMinPointLimit, kMaxPointLimit, "points");
  });
}

// The pointer's world position through `cam` (the engine's own view without one).
ink::Vec2 pointerWorld(ink::Engine& engine, const ink::Camera* cam);

// A press or a drag that began on a HUD button belongs to the button, not to the ink.
bool pressBelongsToUI(ink::Engine& engine);

// A stroke object made from `prefab` as a child of `owner`'s object, keeping the template's
// local placement; its Line, or null when there is no template, when the template fails or
// when it carries no Line (then with one line naming `who` and the template, and nothing left
// in the scene).
Line* instantiateLine(ink::Component& owner, const ink::Prefab& prefab, const char* who);

}  // namespace inkfall::stroke
