#include "drawing/line.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace inkfall {

using ink::Vec2;
using ink::Vec3;

void Line::awake() {
  if (!lineRenderer || !rb || !edge)
    ink::Log::error("Line on \"" + gameObject().name +
                    "\": the stroke template must set lineRenderer, rb and edge");
}

void Line::start() { oldPoint = Vec3(10000, 10000, 0); }

void Line::update() {
  if (inWater && rb && rb->bodyType() == ink::BodyType::Dynamic) InWaterMode();
}

void Line::AddPoint(Vec2 newPoint) {
  if (pointsCount >= 2 && ink::distance(newPoint, GetLastPoint()) < pointsMinDistance) return;

  points.push_back(newPoint);
  ++pointsCount;
  if (lineRenderer) {
    lineRenderer->setPositionCount(pointsCount);
    lineRenderer->setPosition(pointsCount - 1, Vec3(newPoint, 0));
  }

  // The edge's point list equals `points` from the second point on. Growing it by one point
  // keeps the cost of a point independent of the stroke's length (the body has no physics
  // while it grows, so the shapes are only built when it is switched on).
  if (pointsCount >= 2 && edge) {
    if (pointsCount > 2 && edge->pointCount() == size_t(pointsCount - 1))
      edge->appendPoint(newPoint);
    else
      edge->setPoints(points);
  }

  if (ink::distance(oldPoint, Vec3(newPoint, 0)) > circleColliderRadius * 10) {
    oldPoint = Vec3(newPoint, 0);
    AddCircleCollider(newPoint);
  }
}

void Line::AddCircleCollider(Vec2 newPoint) {
  auto* circle = gameObject().addComponent<ink::CircleCollider2D>();
  // The stroke's material is the template's: circles feel like the edge they sit on.
  if (edge) {
    circle->setFriction(edge->friction());
    circle->setBounciness(edge->bounciness());
    circle->setDensity(edge->density());
  }
  circle->setOffset(newPoint);
  circle->setRadius(circleColliderRadius);
}

Vec2 Line::GetLastPoint() const {
  if (pointsCount <= 0 || points.empty()) return {};
  if (lineRenderer && lineRenderer->positionCount() == pointsCount)
    return lineRenderer->getPosition(pointsCount - 1).xy();
  return points.back();
}

void Line::SetLineColor(const ink::Gradient& color) {
  if (lineRenderer) lineRenderer->setColorGradient(color);
}

void Line::UsePhysics(bool usePhysics) {
  if (rb) rb->setSimulated(usePhysics);
}

void Line::SetPointMinDistance(float distance) { pointsMinDistance = distance; }

void Line::SetLineWidth(float width) {
  if (lineRenderer) lineRenderer->setWidth(width, width);
  if (edge) edge->setEdgeRadius(width * 0.5f);
  circleColliderRadius = width * 0.5f;
}

void Line::InWaterMode() {
  if (!rb) return;
  float dt = engine().time().frameTime;
  rb->setVelocity({0, ink::lerp(0.f, 50.f, ink::clamp01(dt))});
}

INK_COMPONENT(Line, "Line") {
  t.field("lineRenderer", &Line::lineRenderer);
  t.field("rb", &Line::rb);
  t.field("edge", &Line::edge);
  t.field("pointsCount", &Line::pointsCount);
  t.field("points", &Line::points);
  t.field("inWater", &Line::inWater);
  t.field("oldPoint", &Line::oldPoint);
  t.op("InWaterMode", &Line::InWaterMode);
}

}  // namespace inkfall
