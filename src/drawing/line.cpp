/*
 * Grows one drawn stroke and floats it in water once it is a moving body. An offered point first
 * passes the shared spacing rule in stroke::appendPoint, which is handed the point list, the
 * picture and the edge; an accepted point may then get a circle collider. The radius set by
 * SetLineWidth feeds both the circles and their spacing.
 */
#include "drawing/line.h"

#include "drawing/stroke_rules.h"
#include "drawing/water.h"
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

void Line::start() {
  oldPoint = Vec3(10000, 10000, 0);
  pool_ = Water::of(scene());
}

void Line::update() {
  if (inWater && rb && rb->bodyType() == ink::BodyType::Dynamic) InWaterMode();
}

void Line::AddPoint(Vec2 newPoint) {
  if (!stroke::appendPoint(points, pointsCount, newPoint, GetLastPoint(), pointsMinDistance,
                           lineRenderer.get(), edge.get()))
    return;
  // The gap is measured from the last circle, not the last point, so short steps add up. With
  // radius 0.05 the limit is 0.5: after a circle at x = 0, a point at 0.4 gets none and one at 0.6
  // does.
  if (ink::distance(oldPoint, Vec3(newPoint, 0)) > circleColliderRadius * 10) {
    oldPoint = Vec3(newPoint, 0);
    AddCircleCollider(newPoint);
  }
}

void Line::AddCircleCollider(Vec2 newPoint) {
  stroke::addCircle(gameObject(), edge.get(), newPoint, circleColliderRadius);
}

Vec2 Line::GetLastPoint() const {
  return stroke::lastPoint(lineRenderer.get(), points, pointsCount);
}

void Line::SetLineColor(const ink::Gradient& color) {
  if (lineRenderer) lineRenderer->setColorGradient(color);
}

void Line::UsePhysics(bool usePhysics) {
  if (rb) rb->setSimulated(usePhysics);
}

void Line::SetPointMinDistance(float distance) { pointsMinDistance = distance; }

void Line::SetLineWidth(float width) {
  // The radius also scales the circle spacing in AddPoint, so a new width changes how far apart
  // later circles sit.
  circleColliderRadius = stroke::setWidth(lineRenderer.get(), edge.get(), width);
}

void Line::InWaterMode() {
  if (rb) stroke::waterPush(*rb, engine().time().frameTime, pool_.get());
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
