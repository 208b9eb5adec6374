// Stroke pieces that stroke templates and level objects carry by themselves; no controller
// makes or drives them, they run on their own start step, per-frame step and trigger notices.
//
// Line1: a stroke body like Line (same point list, spacing, width and edge outline, shared in
//   stroke_rules), with a circle collider at every accepted point. It takes its physics from
//   the level it sits in: in a water level (111-130) it floats up, without gravity; in a space
//   level (131-150) it is weightless and drifts. It also counts the colliders of the solid
//   kinds ("Wall", "Line", "Box", ...) that overlap its trigger colliders: `blocked` holds
//   while any does.
// LineInsideWater: floats its own body up at a speed that eases towards 2 units/s.
// Both float on a level's Water (drawing/water.h): up to its surface, then on the swell.
// LinePrefabs: a marker that tags an object as holding the pens' stroke templates; no steps.
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"

namespace inkfall {

class Water;

class Line1 : public ink::Component {
 public:
  // --- Set by the stroke template ---
  ink::Handle<ink::LineRenderer> lineRenderer;
  ink::Handle<ink::Rigidbody2D> rb;
  ink::Handle<ink::EdgeCollider2D> edgeCollider;  // outline through every accepted point

 private:
  float circleColliderRadius = 0.05f;  // half the stroke width (world units)

 public:
  int pointsCount = 0;
  std::vector<ink::Vec2> points;  // accepted points in order
  float pointsMinDistance = 0;    // world units between accepted points
  bool blocked = false;           // a collider of a solid kind overlaps a trigger of this stroke
  int countCollision = 0;         // how many do
  bool inWater = false;           // pushed up every frame while the body is dynamic
  bool tempLine = false;          // a ghost of a stroke: never pushed
  int level = 0;                  // the level it sits in, read at start (0: none)

  // The tags of the solid kinds, in the order they are tested.
  static constexpr std::string_view kBlockingTags[] = {
      "Wall", "Line", "Barrier", "Wheel", "Box", "Wood", "Car", "BapBenh", "ConLac", "GaiXoay"};
  static bool blocksStroke(std::string_view tag);

  // Same rules as Line, then a circle collider at the accepted point.
  void AddPoint(ink::Vec2 newPoint);
  ink::Vec2 GetLastPoint() const;
  // The template's colours stand: a Line1 keeps the look it was made with.
  void SetLineColor(const ink::Gradient& color);
  void UsePhysics(bool usePhysics);
  void SetPointMinDistance(float distance);
  void SetLineWidth(float width);
  void InWaterMode();

  float circleRadius() const { return circleColliderRadius; }

  void start() override;
  void update() override;
  void onTriggerEnter(const ink::Collision& other) override;
  void onTriggerExit(const ink::Collision& other) override;

 private:
  ink::Handle<Water> pool_;  // the level's pool, found at start (none: no surface)
};

class LineInsideWater : public ink::Component {
 public:
  static constexpr float kTopSpeed = 2;  // units per second, straight up

  float currentSpeed() const { return speed; }

  void start() override;
  void update() override;

 private:
  ink::Handle<ink::Rigidbody2D> thisRb;  // the body of its own object
  ink::Handle<Water> pool;               // the level's pool, found at start (none: no surface)
  float speed = 0;                       // units per second, eased towards kTopSpeed
};

class LinePrefabs : public ink::Component {};

}  // namespace inkfall
