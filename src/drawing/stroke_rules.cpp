/*
 * Holds the rules by which strokes grow, weigh, float and use up ink; it keeps no state, and what
 * it changes is passed in by the caller. A controller checks the ink, makes a stroke from a
 * template, then offers it points, which go to the list, the picture and the edge in step. In
 * water a stroke's velocity is set afresh on each call, from the rise and, if there is one, the
 * pool.
 */
#include "drawing/stroke_rules.h"

#include "drawing/line.h"
#include "drawing/water.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/ui/ui.h"

namespace inkfall::stroke {

using ink::Vec2;
using ink::Vec3;

bool appendPoint(std::vector<Vec2>& points, int& pointsCount, Vec2 newPoint, Vec2 lastPoint,
                 float minDistance, ink::LineRenderer* renderer, ink::EdgeCollider2D* edge) {
  // With fewer than two points the spacing test is skipped, so a lone dot can be given a twin at
  // distance 0 and still get an edge.
  if (pointsCount >= 2 && ink::distance(newPoint, lastPoint) < minDistance) return false;

  points.push_back(newPoint);
  ++pointsCount;
  if (renderer) {
    renderer->setPositionCount(pointsCount);
    renderer->setPosition(pointsCount - 1, Vec3(newPoint, 0));
  }
  // The edge's point list equals `points` from the second point on. Growing it by one point
  // keeps the cost of a point independent of the stroke's length (the body has no physics
  // while it grows, so the shapes are only built when it is switched on).
  if (pointsCount >= 2 && edge) {
    // At the second point the whole list replaces whatever points the edge held. From the third on
    // one point is appended, but only if the edge holds exactly the earlier ones (2 when the third
    // arrives); otherwise the whole list is set again.
    if (pointsCount > 2 && edge->pointCount() == size_t(pointsCount - 1))
      edge->appendPoint(newPoint);
    else
      edge->setPoints(points);
  }
  return true;
}

Vec2 lastPoint(const ink::LineRenderer* renderer, const std::vector<Vec2>& points,
               int pointsCount) {
  if (pointsCount <= 0 || points.empty()) return {};
  if (renderer && renderer->positionCount() == pointsCount)
    return renderer->getPosition(pointsCount - 1).xy();
  return points.back();
}

void addCircle(ink::GameObject& object, const ink::EdgeCollider2D* edge, Vec2 at, float radius) {
  auto* circle = object.addComponent<ink::CircleCollider2D>();
  // The stroke's material is the template's: circles feel like the edge they sit on.
  if (edge) {
    circle->setFriction(edge->friction());
    circle->setBounciness(edge->bounciness());
    circle->setDensity(edge->density());
  }
  circle->setOffset(at);
  circle->setRadius(radius);
}

float setWidth(ink::LineRenderer* renderer, ink::EdgeCollider2D* edge, float width) {
  if (renderer) renderer->setWidth(width, width);
  if (edge) edge->setEdgeRadius(width * 0.5f);
  return width * 0.5f;
}

void waterPush(ink::Rigidbody2D& rb, float frameTime, const Water* pool) {
  // A hitch of 2 s is clamped to 1, so the rise is 50, not 100.
  floatUp(rb, ink::lerp(0.f, 50.f, ink::clamp01(frameTime)), pool);
}

void floatUp(ink::Rigidbody2D& rb, float rise, const Water* pool) {
  float vy = rise;
  if (pool) {
    vy = pool->floatSpeed(rb.worldCenterOfMass(), rise);
    // A stroke keeps the slant it was drawn with: a load off its middle does not spin it.
    rb.setFixedRotation(true);
  }
  rb.setVelocity({0, vy});
}

float strokeMass(int points) {
  return float(points > kMaxMassPoints ? kMaxMassPoints : points) * kMassPerPoint;
}

float penWidth(int penIndex) {
  switch (penIndex) {
    case 7: return 0.16f;
    case 9: return 0.14f;
    case 6: return 0.12f;
    default: return 0.1f;
  }
}

bool inkLeft(int strokesFinished, int pointsFinished, int strokeLimit, int pointLimit) {
  // With a limit of 100 points, 98 finished still allow a stroke and 99 do not.
  return strokesFinished < strokeLimit && pointsFinished + 2 <= pointLimit;
}

int readLimit(const ink::json& j, ink::FieldContext& ctx, int least, int most, const char* what) {
  int v = 0;
  ink::readField(j, v, ctx);
  // Throwing before the return leaves the controller's limit as it was.
  if (v < least || v > most)
    throw ink::FieldError("expected " + std::string(what) + " from " + std::to_string(least) +
                          " to " + std::to_string(most) + ", got " + std::to_string(v));
  return v;
}

Vec2 pointerWorld(ink::Engine& engine, const ink::Camera* cam) {
  Vec2 screen = engine.input().pointerPosition();
  return cam ? cam->screenToWorld(screen, engine.screenSize()) : engine.screenToWorld(screen);
}

bool pressBelongsToUI(ink::Engine& engine) {
  ink::Input& in = engine.input();
  // The release frame counts too, or lifting off a button would reach the controller's finishing
  // step.
  return (in.pointerHeld() || in.pointerReleased()) &&
         ink::UIEvents::of(engine).pressStartedOverUI();
}

Line* instantiateLine(ink::Component& owner, const ink::Prefab& prefab, const char* who) {
  if (!prefab) return nullptr;
  std::string error;
  ink::GameObject* object = owner.engine().templates().instantiate(*prefab, owner.scene(),
                                                                   &owner.gameObject(), &error);
  Line* line = object ? object->getComponent<Line>() : nullptr;
  if (!line) {
    ink::Log::error(std::string(who) + ": the stroke template " + prefab->file() +
                    (object ? " has no Line component" : " failed: " + error));
    // The caller gets only null, so an object without a Line has to be removed here.
    if (object) owner.scene().destroy(object);
  }
  return line;
}

}  // namespace inkfall::stroke
