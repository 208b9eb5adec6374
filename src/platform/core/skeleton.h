// Skeletal animation: named animations of an object's bones (its descendants), played by name.
//
// A bone is any descendant of the animated object that carries one BoneMotion per animation it
// takes part in. A motion is made of simple periodic parts added to the bone's rest pose (its
// local pose when the animation starts): a spin without end (a wheel's hub), a swing of its
// angle either side of rest and a bob of its position, both sines of one period. Bones without
// a motion in the playing animation stand at rest. Poses are written to the bones' local
// transforms every frame, on the game clock (a paused game holds the pose); a bone is art, not
// a body (physics would write over its pose).
//
//   {"type": "SkeletonAnimation", "animationName": "Idle 1"}
//   child "Cab": {"type": "BoneMotion", "animation": "Idle 1", "bob": [0, 0.03], "period": 0.8}
//
// play() with the name of the animation that is playing does not restart it, so callers may ask
// for the animation they want every frame.
#pragma once

#include <string>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"

namespace ink {

class BoneMotion : public Component {
 public:
  std::string animation;  // the animation this motion belongs to
  float spin = 0;         // degrees per second, counter-clockwise, without end
  float swing = 0;        // degrees either side of the rest angle
  Vec2 bob{0, 0};         // units either side of the rest position (local axes)
  float period = 1;       // seconds of one swing and bob; above 0
  float phase = 0;        // share of a period (0-1) this bone runs ahead of the animation

  // The offset from rest at `seconds` into the animation.
  float angleAt(double seconds) const;
  Vec2 offsetAt(double seconds) const;
};

class SkeletonAnimation : public Component {
 public:
  std::string animationName;  // the animation playing; empty: every bone at rest

  // Plays `name` from its start, unless it is the one playing already.
  void play(const std::string& name);
  // Seconds of game clock since the playing animation started.
  double time() const { return time_; }

  void start() override;
  void update() override;

 private:
  struct Bone {
    Handle<GameObject> object;
    Vec3 restPosition;
    float restAngle = 0;
    std::vector<Handle<BoneMotion>> motions;
  };
  void collect(GameObject& object);
  void pose();

  std::vector<Bone> bones_;
  double time_ = 0;
};

}  // namespace ink
