// The truck of collect-wood levels, the object "CarLeft" (faces left) or "CarRight" (faces
// right): CarControl on its body and a Wheel on each wheel.
//
// While a drive button or arrow key is held the truck is pushed that way (its velocity is set to
// moveSpeed × the frame time, level), but only with both wheels touching something and while it
// does not tilt down towards that side; the wheel motors turn in either case. Let go, it idles:
// a target joint holds it where it stands when both wheels touch, and it shows idle animations
// 1-4, five seconds each. Driving backwards plays the looping reverse sound
// ("Truck_back_loop").
//
// Motor speeds are degrees per second, counter-clockwise positive (the engine's convention): a
// wheel that should roll the truck right when driven right turns clockwise, so its `speed` is
// negative.
#pragma once

#include <string>

#include "platform/audio/audio.h"
#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/core/skeleton.h"
#include "platform/physics/physics.h"
#include "play/vehicle.h"

namespace inkfall {

class UIControl;

class CarControl : public ink::Component, public Vehicle {
 public:
  ink::Handle<ink::Rigidbody2D> rb2D;      // the truck's body
  float moveSpeed = 0;                     // drive factor of the body and the wheel motors
  ink::Handle<ink::TargetJoint2D> targetJoint;  // on this object, taken at start
  int countToON = 0;                       // wheel contacts in progress, all wheels together
  ink::Handle<ink::SkeletonAnimation> skeletonAnim;
  // z of the body's rotation quaternion, sin(θ/2) for a tilt θ (not degrees): above 0.02 the
  // truck leans down to the left (no push left), below −0.02 down to the right.
  float zRotation = 0;

 private:
  ink::Handle<UIControl> uiControl;  // on "MainUI", taken at start

 public:
  double countTime = 0;  // game clock (s) the current idle animation began
  int countAnim = 1;     // the idle animation to show, 1 to 4
  ink::Handle<ink::AudioSource> backLoop;  // on "Truck_back_loop", taken at start

  static constexpr const char* kDriveButtons = "Drive Buttons";  // under "MainUI"
  static constexpr float kTiltLimit = 0.02f;
  static constexpr double kIdleSeconds = 5;

  // Drive from the HUD's flags: push, animation, reverse sound and the target joint.
  void Move();
  // The arrow keys set and clear the HUD's drive flags.
  void MoveWithKeyboard();

  // The HUD's drive buttons were let go: the idle cycle is timed from now.
  void restartIdle(double clock) override { countTime = clock; }

  // Takes the HUD, the target joint and the reverse sound, and shows the HUD's drive buttons.
  void start() override;
  void update() override;

 private:
  bool facesLeft() const;
  void drive(bool left);
  void idle();
  void reverseSound(bool on);
  void play(const std::string& animation);
};

class Wheel : public ink::Component {
 private:
  ink::Handle<ink::WheelJoint2D> wheel;  // on this object, taken at start
  ink::JointMotor2D motor;               // copied from the joint at start; applied every frame

 public:
  ink::Handle<CarControl> carControl;
  float speed = 0;  // this wheel's motor factor

 private:
  ink::Handle<UIControl> uiControl;  // on "MainUI", taken at start

 public:
  // Applies the motor worked out last frame, then works out the next one from the HUD's flags:
  // −moveSpeed × speed to the left, moveSpeed × speed to the right (right wins), else 0.
  void WheelRotate();
  float motorSpeed() const { return motor.motorSpeed; }

  void start() override;
  void update() override;
  void onCollisionEnter(const ink::Collision& other) override;
  void onCollisionExit(const ink::Collision& other) override;
};

}  // namespace inkfall
