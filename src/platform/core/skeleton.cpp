/*
 * Plays bone animations by computing each pose afresh from the rest pose and the elapsed time.
 * start() walks the descendants once and records the bones with their motions and rest poses;
 * update() then advances the clock and pose() sums the motions of the playing animation. Bones
 * added later are not picked up until start() runs again.
 */
#include "platform/core/skeleton.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace ink {

namespace {
constexpr double kTwoPi = 6.283185307179586;
double wave(double seconds, float period, float phase) {
  // Written as a negation so that a NaN period is caught as well. With period 0.8 and phase 0, 0.2
  // seconds is a quarter turn and gives 1.
  if (!(period > 0)) return 0;  // no period: the swing and bob stand still
  return std::sin(kTwoPi * (seconds / period + phase));
}
}  // namespace

float BoneMotion::angleAt(double seconds) const {
  // Wrapped in double before narrowing, so long runs keep their precision: 90 degrees per second
  // for 1001 seconds is 90090, which wraps to 90.
  double spun = std::fmod(double(spin) * seconds, 360.0);
  return float(spun + swing * wave(seconds, period, phase));
}

Vec2 BoneMotion::offsetAt(double seconds) const {
  return bob * float(wave(seconds, period, phase));
}

void SkeletonAnimation::play(const std::string& name) {
  if (name == animationName) return;
  animationName = name;
  time_ = 0;
  pose();
}

void SkeletonAnimation::start() {
  bones_.clear();
  for (auto& child : gameObject().children()) collect(*child);
  pose();
}

void SkeletonAnimation::collect(GameObject& object) {
  Bone bone;
  // Motions of all animations are kept; pose() picks the matching ones.
  for (auto& c : object.components())
    if (auto* motion = dynamic_cast<BoneMotion*>(c.get())) bone.motions.push_back(motion);
  if (!bone.motions.empty()) {
    bone.object = &object;
    bone.restPosition = object.transform().localPosition();
    bone.restAngle = object.transform().localRotation();
    bones_.push_back(std::move(bone));
  }
  for (auto& child : object.children()) collect(*child);
}

void SkeletonAnimation::update() {
  time_ += engine().time().frameTime;
  pose();
}

void SkeletonAnimation::pose() {
  for (Bone& bone : bones_) {
    GameObject* object = bone.object.get();
    if (!object) continue;
    float angle = 0;
    Vec2 offset{0, 0};
    for (auto& m : bone.motions) {
      BoneMotion* motion = m.get();
      if (!motion || !motion->enabled() || motion->animation != animationName) continue;
      angle += motion->angleAt(time_);
      offset = offset + motion->offsetAt(time_);
    }
    // Built from the stored rest pose, not the current one, so offsets never pile up from frame to
    // frame.
    object->transform().setLocalPosition(bone.restPosition + Vec3(offset, 0));
    object->transform().setLocalRotation(bone.restAngle + angle);
  }
}

INK_COMPONENT(BoneMotion, "BoneMotion") {
  t.field("animation", &BoneMotion::animation);
  t.field("spin", &BoneMotion::spin);
  t.field("swing", &BoneMotion::swing);
  t.field("bob", &BoneMotion::bob);
  t.field("period", &BoneMotion::period);
  t.field("phase", &BoneMotion::phase);
}

INK_COMPONENT(SkeletonAnimation, "SkeletonAnimation") {
  t.field("animationName", &SkeletonAnimation::animationName);
}

}  // namespace ink
