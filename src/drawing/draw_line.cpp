#include "drawing/draw_line.h"

#include "drawing/stroke_rules.h"
#include <algorithm>
#include <string>

#include "platform/audio/audio.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "play/ui_control.h"
#include "save/keys.h"

namespace inkfall {

using ink::BodyType;
using ink::Vec2;
using ink::Vec3;

namespace {

constexpr int kDrawingLayer = 3;        // the stroke being drawn
constexpr int kFinishedLayer = 0;       // finished strokes
constexpr float kClearGain = 50;        // 1/s, pen follow gain while clear
constexpr float kBlockedGain = 10;      // 1/s, while the pen touches a blocking collider
constexpr const char* kPenTag = "Pen";

}  // namespace

void DrawLine::start() {
  lineWidth = 0.1f;
  cam = engine().mainCamera();
  // The pen's own collider keeps this radius for every pen: it is set before the pen's width.
  if (circle) circle->setRadius(lineWidth * 0.5f);

  int penIndex = engine().prefs().getInt(keys::kPen, 0);
  std::string error;
  linePrefab = engine().templates().load(levels::lineTemplate(penIndex), &error);
  if (!linePrefab)
    ink::Log::error("DrawLine: no stroke template for pen " + std::to_string(penIndex) +
                    ", drawing is off (" + error + ")");

  uiControl = scene().findComponent<UIControl>("MainUI");
  if (!uiControl) ink::Log::error("DrawLine: no UIControl on an object \"MainUI\", drawing is off");

  lineWidth = stroke::penWidth(penIndex);
}

void DrawLine::update() {
  ink::Input& in = engine().input();
  // A second finger on the screen suspends drawing for that frame, release included.
  if (in.touchCount() > 1) return;
  // A press on a HUD button belongs to the button.
  if (stroke::pressBelongsToUI(engine())) return;

  bool paused = uiControl && uiControl->stopDrawLine;
  if (in.pointerPressed() && !paused) Begin();
  if (in.pointerHeld() && !paused) Draw();
  // Lifting the finger finishes a stroke even while drawing is paused.
  if (in.pointerReleased()) End();
}

Vec3 DrawLine::pointerWorld() {
  return Vec3(stroke::pointerWorld(engine(), cam.get()), 0);
}

bool DrawLine::blocked(Vec2 at) {
  // The full stroke width as radius: strokes keep a little clear of blocking colliders.
  return scene().system<ink::PhysicsWorld>().overlapCircle(at, lineWidth, layer) != nullptr;
}

bool DrawLine::createStroke() {
  if (!linePrefab || !uiControl) return false;
  Line* made = stroke::instantiateLine(*this, linePrefab, "DrawLine");
  if (!made) {
    linePrefab.reset();  // one message, then no more strokes this level
    return false;
  }
  line = made;
  strokeRanDry_ = false;
  made->UsePhysics(false);
  made->SetPointMinDistance(linePointsMinDistance);
  made->SetLineWidth(lineWidth);
  made->gameObject().setLayer(kDrawingLayer);
  if (circle) circle->setTrigger(false);
  return true;
}

void DrawLine::setAllBodies(BodyType type, bool exceptPen) {
  for (ink::Rigidbody2D* body : scene().findComponents<ink::Rigidbody2D>()) {
    if (exceptPen && body->gameObject().tag == kPenTag) continue;
    body->setBodyType(type);
  }
}

bool DrawLine::inkLeft() const {
  return stroke::inkLeft(countLine, pointsFinished_, strokeLimit, pointLimit);
}

void DrawLine::outOfInk(const Vec2* at) {
  if (at && feedback) feedback->refuse(*at);
  if (refusedAudio) refusedAudio->Play();
  if (uiControl) uiControl->ShowInkNote();
}

void DrawLine::Begin() {
  mouse = pointerWorld();
  if (pen) pen->transform().setPosition(mouse.xy());  // the pen jumps to the finger

  if (!inkLeft()) {
    Vec2 at = mouse.xy();
    outOfInk(&at);
    return;
  }
  if (blocked(mouse.xy())) {
    // No stroke, no drawing sound, no overlay, no freezing: only the answer that it was refused.
    if (feedback) feedback->refuse(mouse.xy());
    if (refusedAudio) refusedAudio->Play();
    return;
  }
  if (!linePrefab || !uiControl) return;

  if (uiControl->drawingAudio) uiControl->drawingAudio->setEnabled(true);
  if (uiControl->blockUI) uiControl->blockUI->setActive(true);

  if (!createStroke()) return;

  // Nothing in the level moves while the stroke is drawn; the pen keeps moving.
  setAllBodies(BodyType::Static, /*exceptPen=*/true);
  frozen_ = true;
}

void DrawLine::Draw() {
  mouse = pointerWorld();
  Vec2 penPosition = pen ? pen->transform().position().xy() : mouse.xy();
  // The gain is the one chosen in the previous frame. On a slow frame (several physics steps
  // to catch up) the full gain would carry the pen past the finger and the stroke would
  // zig-zag, so the pen never covers more than the gap within one frame's time.
  float gain = speed;
  const float frameTime = engine().time().frameTime;  // s
  if (frameTime > 0) gain = std::min(gain, 1.f / frameTime);
  if (penRb) penRb->setVelocity((mouse.xy() - penPosition) * gain);

  Line* stroke = line.get();
  if (blocked(penPosition)) {
    // The pen stays behind while the finger goes on: show the player the cut.
    if (feedback) feedback->showGhost(penPosition, mouse.xy());
    if (!stroke) return;
    speed = kBlockedGain;
  } else {
    // A press that began on a blocking collider starts its stroke here, once the pen is clear:
    // without sound, overlay or freezing; its first point comes next frame.
    if (!stroke) {
      if (inkLeft()) createStroke();
      return;
    }
    speed = kClearGain;
  }
  if (pointsFinished_ + stroke->pointsCount >= pointLimit) {
    // The stroke ends where the ink ran out; it is finished when the finger lifts.
    if (!strokeRanDry_) outOfInk(nullptr);
    strokeRanDry_ = true;
    return;
  }
  stroke->AddPoint(penPosition);
}

void DrawLine::End() {
  if (uiControl) {
    if (uiControl->blockUI) uiControl->blockUI->setActive(false);
    if (uiControl->drawingAudio) uiControl->drawingAudio->setEnabled(false);
  }

  Line* stroke = line.get();
  bool hadStroke = !line.empty();
  if (!stroke || stroke->pointsCount == 0) {
    // No stroke to finish: its object is gone, or it was started late and released before it
    // got a point (the player saw nothing drawn). Neither is counted; an empty stroke is
    // removed rather than left as a massless body. Whatever Begin froze is released all the
    // same, or the level would stay frozen.
    if (stroke) scene().destroy(&stroke->gameObject());
    line.reset();
    if (hadStroke && circle) circle->setTrigger(true);
    if (frozen_) {
      setAllBodies(BodyType::Dynamic, /*exceptPen=*/false);
      frozen_ = false;
    }
    return;
  }

  ++countLine;
  if (uiControl) ++uiControl->tempCount;

  stroke->AddCircleCollider(stroke->GetLastPoint());
  // A tap: the second point sits on the first (End does not read the pointer again).
  if (stroke->pointsCount == 1) stroke->AddPoint(mouse.xy());
  pointsFinished_ += stroke->pointsCount;

  int count = stroke->lineRenderer ? stroke->lineRenderer->positionCount() : stroke->pointsCount;
  if (stroke->rb) stroke->rb->setMass(stroke::strokeMass(count));

  stroke->UsePhysics(true);
  stroke->gameObject().setLayer(kFinishedLayer);
  line.reset();
  if (circle) circle->setTrigger(true);

  // Every body is released, whatever type the level gave it, the pen's included.
  setAllBodies(BodyType::Dynamic, /*exceptPen=*/false);
  frozen_ = false;
}

INK_COMPONENT(DrawLine, "DrawLine") {
  t.field("linePrefab", &DrawLine::linePrefab);
  t.field("linePointsMinDistance", &DrawLine::linePointsMinDistance);
  t.field("lineWidth", &DrawLine::lineWidth);
  t.field("mouse", &DrawLine::mouse);
  t.field("circle", &DrawLine::circle);
  t.field("pen", &DrawLine::pen);
  t.field("speed", &DrawLine::speed);
  t.field("penRb", &DrawLine::penRb);
  t.field("layer", &DrawLine::layer);
  t.field("countLine", &DrawLine::countLine);
  stroke::describeInk(t);
  t.field("feedback", &DrawLine::feedback);
  t.field("refusedAudio", &DrawLine::refusedAudio);
  t.op("Begin", &DrawLine::Begin);
  t.op("Draw", &DrawLine::Draw);
  t.op("End", &DrawLine::End);
}

}  // namespace inkfall
