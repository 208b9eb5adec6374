// TempDrawLine: the drawing controller of levels with a car and other moving pieces, used in
// place of DrawLine. It draws at the finger itself (no pen body) and, while a stroke is being
// drawn, holds a fixed set of the level's bodies still: the objects tagged "ConLac", "BapBenh",
// "GaiXoay", "Wood" and "Line" (finished strokes), the car ("CarLeft" / "CarRight") and "Box".
// The set is re-checked every frame: static while a stroke is drawn, dynamic otherwise.
//
// Where the finger meets a blocking collider the stroke stops growing for the rest of that
// touch and a thin ghost runs from the stroke's end to the finger instead; lifting the finger
// keeps the stroke as drawn up to the block (tag "Line", layer 8, the template's mass, or with
// `weighByPoints` the mass DrawLine gives: 0.02 kg a point, at most 2) and removes the ghost.
//
// It shares with DrawLine the pens' widths, the HUD fields, the level's ink (strokeLimit
// strokes of pointLimit points), the rule that a press on a HUD button is not a drawing press,
// and the answer to a refused press (the mark of `feedback` and `refusedAudio`). A level that
// gives no ghost template gets the ghost of `feedback`.
#pragma once

#include <vector>

#include "drawing/drawing_controller.h"
#include "drawing/ink_feedback.h"
#include "drawing/line.h"
#include "drawing/stroke_rules.h"
#include "platform/audio/audio.h"
#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/camera.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace inkfall {

class UIControl;

class TempDrawLine : public DrawingController {
 private:
  ink::Handle<ink::Camera> cam;  // the main camera, taken at start

 public:
  ink::Handle<Line> line;           // the stroke being drawn; empty between strokes
  ink::Prefab linePrefab;           // the selected pen's entry of linePrefabs, taken at start
  ink::Gradient lineColor;          // every stroke's colour (none given: the pen's own)
  float linePointsMinDistance = 0;  // world units between accepted points
  float lineWidth = 0.1f;           // world units; 0.1, or 0.12 / 0.16 / 0.14 for pens 6 / 7 / 9
  ink::Vec2 mousePos;               // the pointer's world position, this frame
  ink::Vec2 lastPoint;              // where the ghost starts: the stroke's end when it was blocked
  ink::LayerMask blockLayer;        // layers whose colliders block drawing
  bool blocked = false;             // from meeting a blocking collider until the finger lifts

 private:
  bool hit = false;          // this frame's blocking cast at the finger found something
  ink::Handle<Line> tempLine;  // the ghost; empty when there is none

 public:
  ink::Prefab tempLinePrefab;       // the ghost's template (carries a Line)
  ink::Gradient tempLineColor;      // the ghost's colour (none given: the template's)
  std::vector<ink::Vec2> points;    // the ghost's two ends (lastPoint, finger) while it shows
  ink::Handle<UIControl> uiControl;  // the HUD on "MainUI", taken at start
  std::vector<ink::Handle<ink::GameObject>> conLac;   // tagged "ConLac", found at start
  std::vector<ink::Handle<ink::GameObject>> bapBenh;  // tagged "BapBenh", found at start
  ink::Handle<ink::GameObject> car;  // scene-set; "CarLeft", then "CarRight", win at start
  ink::Handle<ink::GameObject> box;  // "Box", found at start; may be absent
  std::vector<ink::Handle<ink::GameObject>> lineDrew;  // tagged "Line", found every frame
  std::vector<ink::Handle<ink::GameObject>> gaiXoay;   // tagged "GaiXoay", found at start
  std::vector<ink::Handle<ink::GameObject>> wood;      // tagged "Wood", found at start
  int countLine = 0;                                   // strokes finished under this controller
  std::vector<ink::Prefab> linePrefabs;                // one stroke template per pen index
  // Finished strokes weigh by their points as DrawLine's do (a tap is a feather, a long stroke
  // can carry a box); off, they keep the template's mass.
  bool weighByPoints = false;

  // The level's ink, as DrawLine has it.
  int strokeLimit = stroke::kDefaultStrokeLimit;
  int pointLimit = stroke::kDefaultPointLimit;
  ink::Handle<InkFeedback> feedback;           // optional: the refusal mark (and a ghost)
  ink::Handle<ink::AudioSource> refusedAudio;  // optional: the soft "no" of a refused press

  void CheckBlockLayer();
  void BeginDraw();
  void BeginTempDraw();
  void Draw();
  void EndDraw();
  void StopPhysics();

  bool castHit() const { return hit; }
  Line* ghost() const { return tempLine.get(); }
  int pointsFinished() const { return pointsFinished_; }
  bool inkLeft() const;

  // The face the rest of the game sees (DrawingController).
  bool drawing() const override { return !line.empty(); }
  ink::Vec2 drawPoint() const override { return mousePos; }
  int strokesFinished() const override { return countLine; }
  bool refusesPressAt(ink::Vec2 at) override;

  void start() override;
  void update() override;

 private:
  ink::Vec2 pointerWorld();
  void setBodyType(ink::GameObject* object, ink::BodyType type);
  void setBodyTypes(const std::vector<ink::Handle<ink::GameObject>>& objects,
                    ink::BodyType type);
  void refuse(bool outOfInk);

  ink::Vec2 lastClear_;  // the finger's last position with the cast clear
  int pointsFinished_ = 0;
  bool strokeRanDry_ = false;  // the stroke being drawn reached the point limit
};

}  // namespace inkfall
