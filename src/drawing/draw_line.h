// DrawLine: the level's drawing controller, on the object "Draw Line". It steers a pen body
// towards the finger and makes the stroke from the pen's positions, so solid colliders can hold
// the pen back while the finger goes on. While a stroke is drawn every rigid body except the
// pen's ("Pen" tag) stands still (static); when the finger lifts the stroke gets its closing
// circle, a mass of 0.02 kg per point (at most 2 kg), its physics, and every body is released
// (made dynamic).
//
// Presses that begin on a UI element (a HUD button) are not drawing presses: they start,
// extend and finish no stroke.
//
// What is accepted is decided here alone (the blocking cast and the level's ink); `feedback`
// only shows it: a refused press leaves its mark and plays `refusedAudio`, and a pen held back
// by a blocking collider shows the ghost segment to the finger.
//
// Ink: a level takes at most `strokeLimit` finished strokes holding at most `pointLimit`
// points in all (the stroke being drawn counts as it grows). Once either is spent a press is
// refused as one in ground is, a stroke that reaches the point limit stops growing, and the
// HUD says the ink is used up (UIControl::ShowInkNote). Restarting the level brings the ink
// back: the limits keep a level's physics within a frame, where a heap of thousands of strokes
// or one endless scribble would stall the game for seconds.
#pragma once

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

class DrawLine : public DrawingController {
 public:
  ink::Handle<UIControl> uiControl;  // the HUD on "MainUI", taken at start

 private:
  ink::Handle<ink::Camera> cam;  // the main camera, taken at start

 public:
  ink::Handle<Line> line;           // the stroke being drawn; empty between strokes
  ink::Prefab linePrefab;           // "Line/" + the selected pen, loaded at start
  float linePointsMinDistance = 0;  // world units between accepted points
  float lineWidth = 0.1f;           // world units; 0.1, or 0.12 / 0.16 / 0.14 for pens 6 / 7 / 9
  ink::Vec3 mouse;                  // the pointer's last world position (z 0)
  // The pen's collider: radius 0.05 from start on, whatever the pen; solid while a stroke is
  // drawn, a trigger otherwise.
  ink::Handle<ink::CircleCollider2D> circle;
  ink::Handle<ink::GameObject> pen;  // the object that traces the stroke
  float speed = 50;                  // follow gain, 1/s: 50 while the pen is clear, 10 blocked
  ink::Handle<ink::Rigidbody2D> penRb;
  ink::LayerMask layer;  // layers whose colliders block drawing
  int countLine = 0;     // strokes finished in this level
  // Ink of one level (see above). The shared drawing controller's data sets them for every
  // level; data files give 1-kMaxStrokeLimit strokes and kMinPointLimit-kMaxPointLimit points.
  static constexpr int kMaxStrokeLimit = stroke::kMaxStrokeLimit;
  static constexpr int kMinPointLimit = stroke::kMinPointLimit;
  static constexpr int kMaxPointLimit = stroke::kMaxPointLimit;
  int strokeLimit = stroke::kDefaultStrokeLimit;
  int pointLimit = stroke::kDefaultPointLimit;
  ink::Handle<InkFeedback> feedback;           // optional: the refusal mark and the ghost
  ink::Handle<ink::AudioSource> refusedAudio;  // optional: the soft "no" of a refused press

  void Begin();
  void Draw();
  void End();

  // True between a freeze by Begin and the release that follows it.
  bool levelFrozen() const { return frozen_; }
  // Points of this level's finished strokes.
  int pointsFinished() const { return pointsFinished_; }
  // A new stroke may start: neither limit is spent.
  bool inkLeft() const;

  // The face the rest of the game sees (DrawingController).
  bool drawing() const override { return !line.empty(); }
  ink::Vec2 drawPoint() const override { return mouse.xy(); }
  int strokesFinished() const override { return countLine; }
  bool refusesPressAt(ink::Vec2 at) override { return blocked(at); }

  void start() override;
  void update() override;

 private:
  ink::Vec3 pointerWorld();
  bool blocked(ink::Vec2 at);
  // A new stroke from linePrefab under this object, physics off, on layer 3; the pen collider
  // becomes solid. False (and no stroke) without a template or a HUD.
  bool createStroke();
  void setAllBodies(ink::BodyType type, bool exceptPen);
  // The answer to a press or a stroke the ink does not cover: the mark (at `at`, for a press),
  // the soft "no" and the HUD's note.
  void outOfInk(const ink::Vec2* at);

  bool frozen_ = false;
  int pointsFinished_ = 0;
  bool strokeRanDry_ = false;  // the stroke being drawn reached the point limit
};

}  // namespace inkfall
