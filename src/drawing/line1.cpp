/*
 * Runs strokes that act without a controller. At start a stroke derives its level from the object
 * tree and sets gravity and the water push from that level's mode; each frame the push is applied,
 * while trigger notices keep a count of solid overlaps that decides whether it is blocked. A
 * second, simpler component eases its own body upwards.
 */
#include "drawing/line1.h"

#include <algorithm>
#include <string>

#include "drawing/stroke_rules.h"
#include "drawing/water.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "save/keys.h"

namespace inkfall {

using ink::Vec2;

namespace {
constexpr int kWaterMode = 3;
constexpr int kSpaceMode = 4;
}  // namespace

bool Line1::blocksStroke(std::string_view tag) {
  // The whole tag must match, case included: "Wall" blocks, "wall" does not.
  return std::find(std::begin(kBlockingTags), std::end(kBlockingTags), tag) !=
         std::end(kBlockingTags);
}

void Line1::start() {
  pool_ = Water::of(scene());
  // A stroke sits under its controller, which sits under the level's root: the root's name
  // begins with the three-digit level number.
  ink::GameObject* parent = gameObject().parent();
  ink::GameObject* grandparent = parent ? parent->parent() : nullptr;
  level = grandparent ? levels::levelFromName(grandparent->name) : 0;
  if (level == 0) {
    ink::Log::error("Line1 on \"" + gameObject().name +
                    "\": not two levels below a level's root, so it keeps the template's gravity");
    // Leaving here also keeps inWater as the template set it; the code below can turn it on but
    // does not turn it off.
    return;
  }
  int mode = levels::modeOf(level);
  if (mode == kWaterMode) {
    inWater = true;
    if (rb) rb->setGravityScale(0);
  } else if (mode == kSpaceMode) {
    if (rb) rb->setGravityScale(0);
  }
}

void Line1::update() {
  // Both flags are read each frame, so setting tempLine after start still stops the push.
  if (inWater && !tempLine) InWaterMode();
}

void Line1::InWaterMode() {
  if (rb && rb->bodyType() == ink::BodyType::Dynamic)
    stroke::waterPush(*rb, engine().time().frameTime, pool_.get());
}

void Line1::AddPoint(Vec2 newPoint) {
  // GetLastPoint is evaluated before the append, so the spacing is measured from the previous
  // point.
  if (stroke::appendPoint(points, pointsCount, newPoint, GetLastPoint(), pointsMinDistance,
                          lineRenderer.get(), edgeCollider.get()))
    stroke::addCircle(gameObject(), edgeCollider.get(), newPoint, circleColliderRadius);
}

Vec2 Line1::GetLastPoint() const {
  return stroke::lastPoint(lineRenderer.get(), points, pointsCount);
}

void Line1::SetLineColor(const ink::Gradient&) {}

void Line1::UsePhysics(bool usePhysics) {
  if (rb) rb->setSimulated(usePhysics);
}

void Line1::SetPointMinDistance(float distance) { pointsMinDistance = distance; }

void Line1::SetLineWidth(float width) {
  circleColliderRadius = stroke::setWidth(lineRenderer.get(), edgeCollider.get(), width);
}

void Line1::onTriggerEnter(const ink::Collision& other) {
  // Enter and exit use the same tag filter, which keeps the count paired.
  if (!blocksStroke(other.tag)) return;
  // A count is needed because overlaps can coincide: entering a Wall and a Box gives 2, leaving
  // the Wall gives 1 and still blocks, leaving the Box gives 0 and clears it.
  ++countCollision;
  blocked = true;
}

void Line1::onTriggerExit(const ink::Collision& other) {
  if (!blocksStroke(other.tag)) return;
  // Never below zero: an exit whose enter came before this component existed must not leave
  // the count owing one and the next overlap unseen.
  countCollision = std::max(0, countCollision - 1);
  if (countCollision == 0) blocked = false;
}

void LineInsideWater::start() {
  thisRb = gameObject().getComponent<ink::Rigidbody2D>();
  pool = Water::of(scene());
  speed = 0;
}

void LineInsideWater::update() {
  // The speed does not advance until the body is dynamic, so the easing starts from 0 at release.
  if (!thisRb || thisRb->bodyType() != ink::BodyType::Dynamic) return;
  // Each frame closes the frame time's share of the gap (1/60 of it at 60 fps).
  speed = ink::lerp(speed, kTopSpeed, ink::clamp01(engine().time().frameTime));
  // At 60 fps the speed is about 0.033 after one frame and 0.066 after two. The clamp keeps a
  // frame longer than a second from overshooting kTopSpeed.
  stroke::floatUp(*thisRb, speed, pool.get());
}

INK_COMPONENT(Line1, "Line1") {
  t.field("lineRenderer", &Line1::lineRenderer);
  t.field("rb", &Line1::rb);
  t.field("edgeCollider", &Line1::edgeCollider);
  t.field("pointsCount", &Line1::pointsCount);
  t.field("points", &Line1::points);
  t.field("pointsMinDistance", &Line1::pointsMinDistance);
  t.field("blocked", &Line1::blocked);
  t.field("countCollision", &Line1::countCollision);
  t.field("inWater", &Line1::inWater);
  t.field("tempLine", &Line1::tempLine);
  t.field("level", &Line1::level);
  t.op("InWaterMode", &Line1::InWaterMode);
}

INK_COMPONENT(LineInsideWater, "LineInsideWater") {}

INK_COMPONENT(LinePrefabs, "LinePrefabs") {}

}  // namespace inkfall
