#include "drawing/temp_draw_line.h"

#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/store/prefs.h"
#include "play/ui_control.h"
#include "save/keys.h"

namespace inkfall {

using ink::BodyType;
using ink::GameObject;
using ink::Vec2;
using ink::Vec3;

namespace {

constexpr int kFinishedLayer = 8;  // finished strokes of this controller
constexpr const char* kStrokeTag = "Line";

std::vector<ink::Handle<GameObject>> tagged(ink::Scene& scene, const char* tag) {
  std::vector<ink::Handle<GameObject>> out;
  for (GameObject* o : scene.findWithTag(tag)) out.emplace_back(o);
  return out;
}

}  // namespace

void TempDrawLine::start() {
  lineWidth = 0.1f;
  cam = engine().mainCamera();
  uiControl = scene().findComponent<UIControl>("MainUI");
  if (!uiControl)
    ink::Log::error("TempDrawLine: no UIControl on an object \"MainUI\", drawing is off");
  conLac = tagged(scene(), "ConLac");
  bapBenh = tagged(scene(), "BapBenh");
  if (GameObject* left = scene().find("CarLeft")) car = left;
  if (GameObject* right = scene().find("CarRight")) car = right;
  box = scene().find("Box");
  gaiXoay = tagged(scene(), "GaiXoay");
  wood = tagged(scene(), "Wood");

  int penIndex = engine().prefs().getInt(keys::kPen, 0);
  if (penIndex >= 0 && size_t(penIndex) < linePrefabs.size()) linePrefab = linePrefabs[penIndex];
  if (!linePrefab)
    ink::Log::error("TempDrawLine: no stroke template for pen " + std::to_string(penIndex) +
                    " in linePrefabs, drawing is off");
  lineWidth = stroke::penWidth(penIndex);
}

void TempDrawLine::update() {
  StopPhysics();
  CheckBlockLayer();

  // A press on a HUD button belongs to the button.
  if (stroke::pressBelongsToUI(engine())) return;
  ink::Input& in = engine().input();
  bool paused = uiControl && uiControl->stopDrawLine;
  if (in.pointerPressed()) {
    if (hit) {
      blocked = true;
      refuse(false);
    } else if (!paused) {
      if (!inkLeft()) {
        refuse(true);
      } else {
        BeginDraw();
        if (line && uiControl && uiControl->drawingAudio)
          uiControl->drawingAudio->setEnabled(true);
      }
    }
  }
  if (in.pointerHeld() && !paused) Draw();
  // Lifting the finger finishes a stroke even while drawing is paused.
  if (in.pointerReleased()) {
    EndDraw();
    if (uiControl && uiControl->drawingAudio) uiControl->drawingAudio->setEnabled(false);
  }
}

void TempDrawLine::StopPhysics() {
  BodyType type = line ? BodyType::Static : BodyType::Dynamic;
  setBodyTypes(conLac, type);
  setBodyTypes(bapBenh, type);
  setBodyType(car.get(), type);
  setBodyType(box.get(), type);
  setBodyTypes(gaiXoay, type);
  lineDrew = tagged(scene(), kStrokeTag);
  setBodyTypes(lineDrew, type);
  setBodyTypes(wood, type);
}

void TempDrawLine::setBodyType(GameObject* object, BodyType type) {
  // A piece without a body (or gone since start) has nothing to hold.
  if (!object) return;
  if (auto* body = object->getComponent<ink::Rigidbody2D>()) body->setBodyType(type);
}

void TempDrawLine::setBodyTypes(const std::vector<ink::Handle<GameObject>>& objects,
                                BodyType type) {
  for (const auto& o : objects) setBodyType(o.get(), type);
}

void TempDrawLine::CheckBlockLayer() {
  mousePos = stroke::pointerWorld(engine(), cam.get());
  // Half the stroke width as radius, at the finger (DrawLine tests the full width at its pen).
  hit = refusesPressAt(mousePos);
  if (!hit) lastClear_ = mousePos;
}

bool TempDrawLine::refusesPressAt(Vec2 at) {
  return scene().system<ink::PhysicsWorld>().overlapCircle(at, lineWidth * 0.5f, blockLayer) !=
         nullptr;
}

bool TempDrawLine::inkLeft() const {
  return stroke::inkLeft(countLine, pointsFinished_, strokeLimit, pointLimit);
}

void TempDrawLine::refuse(bool outOfInk) {
  if (feedback) feedback->refuse(mousePos);
  if (refusedAudio) refusedAudio->Play();
  if (outOfInk && uiControl) uiControl->ShowInkNote();
}

void TempDrawLine::BeginDraw() {
  if (!linePrefab || !uiControl) return;
  Line* made = stroke::instantiateLine(*this, linePrefab, "TempDrawLine");
  if (!made) {
    linePrefab.reset();  // one message, then no more strokes this level
    return;
  }
  line = made;
  strokeRanDry_ = false;
  made->UsePhysics(false);
  if (!lineColor.keys.empty()) made->SetLineColor(lineColor);
  made->SetPointMinDistance(linePointsMinDistance);
  made->SetLineWidth(lineWidth);
}

void TempDrawLine::BeginTempDraw() {
  Line* drawn = line.get();
  // A stroke blocked before its first point starts its ghost where the finger was last clear,
  // not at the world's origin.
  lastPoint = drawn && drawn->pointsCount > 0 ? drawn->GetLastPoint() : lastClear_;
  points = {lastPoint, mousePos};
  if (!tempLinePrefab) return;  // the ghost is feedback's (see Draw)

  Line* made = stroke::instantiateLine(*this, tempLinePrefab, "TempDrawLine ghost");
  if (!made) {
    tempLinePrefab.reset();
    return;
  }
  tempLine = made;
  // A ghost only shows the way: it never falls or pushes the level's pieces.
  made->UsePhysics(false);
  made->SetPointMinDistance(linePointsMinDistance);
  if (ink::LineRenderer* r = made->lineRenderer.get()) {
    if (!tempLineColor.keys.empty()) r->setColorGradient(tempLineColor);
    r->setWidth(lineWidth, lineWidth * 0.5f);  // tapering towards the finger
    r->setPositionCount(2);
    r->setPosition(0, Vec3(lastPoint, 0));
    r->setPosition(1, Vec3(mousePos, 0));
  }
}

void TempDrawLine::Draw() {
  Line* drawn = line.get();
  if (hit) {
    if (drawn && !blocked) BeginTempDraw();
    blocked = true;
  } else if (!drawn) {
    // A press that began on a blocking collider, or while drawing was paused, starts its
    // stroke at the first clear frame; its first point comes next frame.
    if (!inkLeft()) return;
    BeginDraw();
    blocked = false;
    if (line && uiControl && uiControl->drawingAudio) uiControl->drawingAudio->setEnabled(true);
    return;
  } else if (!blocked) {
    if (pointsFinished_ + drawn->pointsCount >= pointLimit) {
      // The stroke ends where the ink ran out; it is finished when the finger lifts.
      if (!strokeRanDry_ && uiControl) uiControl->ShowInkNote();
      strokeRanDry_ = true;
      return;
    }
    drawn->AddPoint(mousePos);
    return;
  }

  // Blocked: the stroke keeps its length; the ghost follows the finger.
  if (!drawn) return;
  points = {lastPoint, mousePos};
  if (Line* g = tempLine.get()) {
    if (g->lineRenderer && g->lineRenderer->positionCount() >= 2)
      g->lineRenderer->setPosition(1, Vec3(mousePos, 0));
  } else if (feedback && !tempLinePrefab) {
    feedback->showGhost(lastPoint, mousePos);
  }
}

void TempDrawLine::EndDraw() {
  Line* drawn = line.get();
  if (drawn && drawn->pointsCount == 0) {
    // Started, then released (or blocked) before its first point: the player saw nothing
    // drawn, so nothing is left behind as an invisible body and nothing is counted.
    scene().destroy(&drawn->gameObject());
  } else if (drawn) {
    // A single point gets its twin, so the outline sits where the dot was drawn rather than
    // where the template's own edge points are.
    if (drawn->pointsCount == 1) drawn->AddPoint(drawn->GetLastPoint());
    drawn->gameObject().tag = kStrokeTag;
    drawn->gameObject().setLayer(kFinishedLayer);
    if (weighByPoints && drawn->rb) drawn->rb->setMass(stroke::strokeMass(drawn->pointsCount));
    drawn->UsePhysics(true);
    pointsFinished_ += drawn->pointsCount;
    ++countLine;
    if (uiControl) ++uiControl->tempCount;
  }
  line.reset();

  if (Line* g = tempLine.get()) scene().destroy(&g->gameObject());
  tempLine.reset();
  points.clear();
  blocked = false;
}

INK_COMPONENT(TempDrawLine, "TempDrawLine") {
  t.field("linePrefab", &TempDrawLine::linePrefab);
  t.field("lineColor", &TempDrawLine::lineColor);
  t.field("linePointsMinDistance", &TempDrawLine::linePointsMinDistance);
  t.field("lineWidth", &TempDrawLine::lineWidth);
  t.field("blockLayer", &TempDrawLine::blockLayer);
  t.field("tempLinePrefab", &TempDrawLine::tempLinePrefab);
  t.field("tempLineColor", &TempDrawLine::tempLineColor);
  t.field("car", &TempDrawLine::car);
  t.field("countLine", &TempDrawLine::countLine);
  t.field("linePrefabs", &TempDrawLine::linePrefabs);
  t.field("weighByPoints", &TempDrawLine::weighByPoints);
  stroke::describeInk(t);
  t.field("feedback", &TempDrawLine::feedback);
  t.field("refusedAudio", &TempDrawLine::refusedAudio);
  t.op("CheckBlockLayer", &TempDrawLine::CheckBlockLayer);
  t.op("BeginDraw", &TempDrawLine::BeginDraw);
  t.op("BeginTempDraw", &TempDrawLine::BeginTempDraw);
  t.op("Draw", &TempDrawLine::Draw);
  t.op("EndDraw", &TempDrawLine::EndDraw);
  t.op("StopPhysics", &TempDrawLine::StopPhysics);
}

}  // namespace inkfall
