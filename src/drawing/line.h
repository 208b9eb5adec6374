// Line: the body of one drawn stroke. It turns a growing list of 2D points into a polyline
// picture, an edge collider through every accepted point (rounded by half the stroke width)
// and a sparse chain of circle colliders, all on the stroke's one rigid body.
//
// Points are world positions used directly as local positions: a stroke object is made at the
// world origin without rotation or scale, so its picture and shapes start where the finger
// went and then move with the body.
#pragma once

#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"

namespace inkfall {

class Water;

class Line : public ink::Component {
 public:
  // --- Set by the stroke template ---
  ink::Handle<ink::LineRenderer> lineRenderer;  // its position count always equals pointsCount
  ink::Handle<ink::Rigidbody2D> rb;             // physics off while the stroke grows
  ink::Handle<ink::EdgeCollider2D> edge;        // outline through every accepted point

 private:
  // Half the stroke width (world units): the radius of every circle this stroke adds.
  float circleColliderRadius = 0.05f;

 public:
  int pointsCount = 0;            // accepted points
  std::vector<ink::Vec2> points;  // accepted points in order; never cleared

 private:
  float pointsMinDistance = 0;  // world units between accepted points, from the controller

 public:
  bool inWater = false;  // water stroke: pushed upward every frame while its body is dynamic
  // The last point that received a circle collider (z always 0). (0, 0, 0) until the start
  // step moves it far away, so the first point after the start step always gets a circle.
  ink::Vec3 oldPoint;

  // Offers a point. The first two points are always accepted; later ones only at least
  // pointsMinDistance from the last accepted point. A point more than ten circle radii (five
  // stroke widths) from the last circle gets a new circle collider.
  void AddPoint(ink::Vec2 newPoint);
  // One more circle collider at `newPoint` (local units) with the current circle radius.
  void AddCircleCollider(ink::Vec2 newPoint);
  // The last accepted point. A stroke without points answers (0, 0), its own origin.
  ink::Vec2 GetLastPoint() const;
  void SetLineColor(const ink::Gradient& color);
  void UsePhysics(bool usePhysics);
  void SetPointMinDistance(float distance);
  // Picture width, edge radius (half the width) and the radius of circles added from now on;
  // circles already added keep theirs.
  void SetLineWidth(float width);
  // Rises at 50 × frame time per second with no sideways drift (0.83 units/s at 60 fps).
  void InWaterMode();

  float circleRadius() const { return circleColliderRadius; }
  float minDistance() const { return pointsMinDistance; }

  void awake() override;
  void start() override;
  void update() override;

 private:
  ink::Handle<Water> pool_;  // the level's pool, found at start (none in most levels)
};

}  // namespace inkfall
