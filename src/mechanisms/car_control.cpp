/*
 * Turns two shared drive flags on the HUD into the truck's motion. Each frame CarControl first
 * acts on the flags, pushing the body or idling, and then lets the arrow keys change them, so a
 * key takes effect in the next frame's Move. Wheel reads the same flags to set its motor, while
 * its collision callbacks keep the contact count in CarControl that decides whether the body may
 * be pushed or held. Both components look the HUD up at start, and without it neither drives.
 */
#include "mechanisms/car_control.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "play/ui_control.h"

namespace inkfall {

namespace {
constexpr const char* kFacingLeft = "CarLeft";
constexpr const char* kBackLoop = "Truck_back_loop";
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

UIControl* hud(ink::Scene& scene, const std::string& who) {
  UIControl* ui = scene.findComponent<UIControl>("MainUI");
  if (!ui) ink::Log::warning(who + ": no UIControl on \"MainUI\"; the truck cannot be driven");
  return ui;
}
}  // namespace

// ------------------------------------------------------------------ CarControl

void CarControl::start() {
  uiControl = hud(scene(), "CarControl on \"" + gameObject().name + "\"");
  if (UIControl* ui = uiControl.get())
    if (ink::GameObject* buttons = ui->gameObject().findChild(kDriveButtons))
      buttons->setActive(true);
  targetJoint = gameObject().getComponent<ink::TargetJoint2D>();
  backLoop = scene().findComponent<ink::AudioSource>(kBackLoop);
}

void CarControl::update() {
  Move();
  MoveWithKeyboard();
}

bool CarControl::facesLeft() const { return gameObject().name == kFacingLeft; }

void CarControl::play(const std::string& animation) {
  if (skeletonAnim) skeletonAnim->play(animation);
}

void CarControl::reverseSound(bool on) {
  if (backLoop) backLoop->setEnabled(on);
}

void CarControl::Move() {
  // Half the tilt goes into the sine: 10° gives sin(5°) ≈ 0.087, and the limit of 0.02 is reached
  // at about 2.3°.
  if (ink::Rigidbody2D* body = rb2D.get())
    zRotation = float(std::sin(body->rotation() * kDegToRad / 2));
  UIControl* ui = uiControl.get();
  if (!ui) return;
  if (ui->moveLeft) drive(true);
  if (ui->moveRight) drive(false);
  if (!ui->moveLeft && !ui->moveRight) idle();
}

void CarControl::drive(bool left) {
  if (targetJoint) targetJoint->setEnabled(false);
  countAnim = 1;
  // Towards the way the truck faces is forward; the other way it reverses, beeping.
  bool forward = left == facesLeft();
  play(forward ? "Forward" : "Backward");
  reverseSound(!forward);
  // Only the push is refused on a tilt: at 3° zRotation is about 0.026, so left is blocked and
  // right still allowed. Animation and sound have already switched.
  bool level = left ? !(zRotation > kTiltLimit) : !(zRotation < -kTiltLimit);
  if (!level || countToON < 2) return;
  float push = moveSpeed * engine().time().frameTime;
  if (ink::Rigidbody2D* body = rb2D.get()) body->setVelocity({left ? -push : push, 0});
}

void CarControl::idle() {
  if (targetJoint) targetJoint->setEnabled(countToON == 2);
  double now = engine().time().clock;
  // An animation that began at 10 s plays until 15 s; that frame only raises the counter and
  // restamps the time, and the next one plays the new animation. Left alone, the order is
  // therefore 1, 2, 3, 4, 2, 3, 4.
  if (now < countTime + kIdleSeconds) {
    play("Idle " + std::to_string(countAnim));
    reverseSound(false);
  } else if (countAnim == 4) {
    countAnim = 1;  // the timer is not restarted: the next frame moves on to 2
  } else {
    countAnim += 1;
    countTime = now;
    reverseSound(false);
  }
}

void CarControl::MoveWithKeyboard() {
  UIControl* ui = uiControl.get();
  if (!ui) return;
  const ink::Input& in = engine().input();
  if (in.keyPressed(ink::Key::Left)) ui->moveLeft = true;
  if (in.keyReleased(ink::Key::Left)) ui->moveLeft = false;
  if (in.keyPressed(ink::Key::Right)) ui->moveRight = true;
  if (in.keyReleased(ink::Key::Right)) ui->moveRight = false;
}

// ------------------------------------------------------------------ Wheel

void Wheel::start() {
  wheel = gameObject().getComponent<ink::WheelJoint2D>();
  // Starting from the joint's own motor keeps its other settings, since only the speed is changed
  // later.
  if (wheel)
    motor = wheel->motor();
  else
    ink::Log::warning("Wheel on \"" + gameObject().name + "\": no WheelJoint2D on its object");
  uiControl = hud(scene(), "Wheel on \"" + gameObject().name + "\"");
}

void Wheel::update() { WheelRotate(); }

void Wheel::WheelRotate() {
  if (wheel) wheel->setMotor(motor);
  UIControl* ui = uiControl.get();
  CarControl* car = carControl.get();
  // With moveSpeed 400 and speed −2 the factor is −800: right sets −800, clockwise, and left sets
  // 800. Without a car it is 0.
  float factor = car ? car->moveSpeed * speed : 0;
  motor.motorSpeed = 0;
  if (ui && ui->moveLeft) motor.motorSpeed = -factor;
  if (ui && ui->moveRight) motor.motorSpeed = factor;
}

void Wheel::onCollisionEnter(const ink::Collision&) {
  // Enter and exit must stay paired, because the count is a running sum over the wheels that share
  // this car.
  if (CarControl* car = carControl.get()) car->countToON += 1;
}

void Wheel::onCollisionExit(const ink::Collision&) {
  if (CarControl* car = carControl.get()) car->countToON -= 1;
}

INK_COMPONENT(CarControl, "CarControl") {
  t.field("rb2D", &CarControl::rb2D);
  t.field("moveSpeed", &CarControl::moveSpeed);
  t.field("countToON", &CarControl::countToON);
  t.field("skeletonAnim", &CarControl::skeletonAnim);
  t.field("zRotation", &CarControl::zRotation);
  t.field("countTime", &CarControl::countTime);
  t.field("countAnim", &CarControl::countAnim);
  t.op("Move", &CarControl::Move);
  t.op("MoveWithKeyboard", &CarControl::MoveWithKeyboard);
}

INK_COMPONENT(Wheel, "Wheel") {
  t.field("carControl", &Wheel::carControl);
  t.field("speed", &Wheel::speed);
  t.op("WheelRotate", &Wheel::WheelRotate);
}

}  // namespace inkfall
