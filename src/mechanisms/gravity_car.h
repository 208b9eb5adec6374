// The space car of space levels, the object "CarLeft" (faces left) or "CarRight" (faces
// right): GravityCar on its body, steered by the HUD's fixed joystick (found anew every frame,
// so a stick shown or swapped mid-level takes over at once).
//
// While the stick is pushed the body's velocity is the stick's direction × speed × the frame
// time, and both wheels turn together towards the steering direction (from the forward wheel's
// rotation, 10 × the frame time of the way each frame). Pushed towards the way the car faces it
// plays "Forward", the other way "Backward"; straight up or down the wheels stay as they are.
// Let go, the car is left to the physics (a weightless car drifts on) and it shows idle
// animations 1-3, five seconds each, then 2, 3, 2, ...; the HUD's NotMove starts the cycle
// again from now.
#pragma once

#include <string>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/core/skeleton.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_controls.h"
#include "play/vehicle.h"

namespace inkfall {

class GravityCar : public ink::Component, public Vehicle {
 public:
  ink::Handle<ink::Rigidbody2D> rb;  // the car's body
  float speed = 0;                   // drive factor: velocity = direction × speed × frame time
  float tempSpeed = 0;               // set to 0 whenever the stick is at rest
  ink::Handle<ink::GameObject> forwardWheel;  // both turn towards the steering direction
  ink::Handle<ink::GameObject> backWheel;
  ink::Handle<ink::SkeletonAnimation> skeletonAnim;
  int countAnim = 1;     // the idle animation to show, 1 to 3
  double countTime = 0;  // game clock (s) the current idle animation began

 private:
  ink::Handle<ink::Joystick> joy;  // the fixed joystick, found every frame
  float goc = 0;                   // the wheels' target angle, degrees

 public:
  static constexpr double kIdleSeconds = 5;
  static constexpr float kTurnRate = 10;  // share of the way the wheels turn per second
  static constexpr float kAtRest = 9.9999994e-11f;  // squared length below which the stick rests

  // Steers from the stick's direction: wheels, animation, velocity or the idle cycle.
  void Move();
  float wheelTarget() const { return goc; }
  ink::Joystick* joystick() const { return joy.get(); }

  void restartIdle(double clock) override { countTime = clock; }
  void update() override;

  // The rotation `t` (0-1) of the way from `fromDegrees` to `toDegrees`, the shorter way round,
  // as a normalised blend of the two rotations (so not at an even pace in angle).
  static float blendRotation(float fromDegrees, float toDegrees, float t);

 private:
  ink::Joystick* findJoystick();
  void turnWheels(float targetDegrees);
  void play(const std::string& animation);
};

}  // namespace inkfall
