#include "mechanisms/gravity_car.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace inkfall {

namespace {
constexpr const char* kFacingLeft = "CarLeft";
constexpr double kPi = 3.14159265358979323846;
constexpr float kRadToDeg = 57.29578f;
}  // namespace

float GravityCar::blendRotation(float fromDegrees, float toDegrees, float t) {
  t = ink::clamp01(t);
  // Rotations about the screen's normal as unit quaternions (z, w) = (sin a/2, cos a/2).
  double a = fromDegrees * kPi / 360, b = toDegrees * kPi / 360;
  double z0 = std::sin(a), w0 = std::cos(a), z1 = std::sin(b), w1 = std::cos(b);
  if (z0 * z1 + w0 * w1 < 0) {  // the other sign of the target is the shorter way
    z1 = -z1;
    w1 = -w1;
  }
  double z = z0 + (z1 - z0) * t, w = w0 + (w1 - w0) * t;
  return float(2 * std::atan2(z, w) * 180 / kPi);
}

ink::Joystick* GravityCar::findJoystick() {
  for (ink::Joystick* j : scene().findComponents<ink::Joystick>())
    if (j->isActiveAndEnabled()) return j;
  return nullptr;
}

void GravityCar::update() {
  joy = findJoystick();
  Move();
}

void GravityCar::play(const std::string& animation) {
  if (skeletonAnim) skeletonAnim->play(animation);
}

void GravityCar::turnWheels(float targetDegrees) {
  ink::GameObject* front = forwardWheel.get();
  if (!front) return;
  float dt = engine().time().frameTime;
  float r = blendRotation(front->transform().rotation(), targetDegrees, kTurnRate * dt);
  front->transform().setRotation(r);
  if (ink::GameObject* back = backWheel.get()) back->transform().setRotation(r);
}

void GravityCar::Move() {
  ink::Joystick* stick = joy.get();
  ink::Vec2 d = stick ? stick->direction() : ink::Vec2{0, 0};
  const bool facesLeft = gameObject().name == kFacingLeft;
  // The sine of the direction's angle, in degrees' scale (−57.3 to 57.3); not a number at rest,
  // when neither branch below uses it.
  goc = (0 - d.y) / d.length() * kRadToDeg;
  if (d.x < 0) {
    if (facesLeft) {
      play("Forward");
      goc += 180;
    } else {
      play("Backward");
    }
    turnWheels(goc);
  }
  if (d.x > 0) {
    if (facesLeft) {
      play("Backward");
    } else {
      play("Forward");
      goc += 180;
    }
    turnWheels(-goc);
  }
  const double now = engine().time().clock;
  if (d.lengthSquared() >= kAtRest) {
    const float dt = engine().time().frameTime;
    if (ink::Rigidbody2D* body = rb.get()) body->setVelocity({d.x * speed * dt, d.y * speed * dt});
    countAnim = 1;
  } else {
    tempSpeed = 0;
    if (now < countTime + kIdleSeconds) {
      play("Idle " + std::to_string(countAnim));
    } else if (countAnim == 3) {
      countAnim = 1;  // the timer is not restarted: the next frame moves on to 2
    } else {
      countAnim += 1;
      countTime = now;
    }
  }
}

INK_COMPONENT(GravityCar, "GravityCar") {
  t.field("rb", &GravityCar::rb);
  t.field("speed", &GravityCar::speed);
  t.field("tempSpeed", &GravityCar::tempSpeed);
  t.field("forwardWheel", &GravityCar::forwardWheel);
  t.field("backWheel", &GravityCar::backWheel);
  t.field("skeletonAnim", &GravityCar::skeletonAnim);
  t.field("countAnim", &GravityCar::countAnim);
  t.field("countTime", &GravityCar::countTime);
  t.op("Move", &GravityCar::Move);
}

}  // namespace inkfall
