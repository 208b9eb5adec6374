// Skeletal animation: a named animation plays its bones' motions from their rest pose, asking
// for the one playing does not restart it, and bones outside the animation stand at rest.
#include "platform/core/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/harness.h"

namespace ink {
namespace {

// A truck with two bones, each moved by a different animation. The constructor already plays one
// frame, which the tests' times include.
struct Rig {
  Rig() {
    h.engine().openEmptyScene("Test", -1);
    Scene& s = h.scene();
    truck = s.createObject("Truck");
    cab = s.createObject("Cab", truck);
    // A rest pose away from zero shows whether motion is added to it or replaces it: at the peak,
    // y is 2.1 and the rotation 14.
    cab->transform().setLocalPosition({1, 2});
    cab->transform().setLocalRotation(10);
    auto* bob = cab->addComponent<BoneMotion>();
    bob->animation = "Idle 1";
    bob->bob = {0, 0.1f};
    bob->swing = 4;
    bob->period = 1;
    hub = s.createObject("Hub", truck);
    auto* spin = hub->addComponent<BoneMotion>();
    spin->animation = "Forward";
    spin->spin = -90;
    anim = truck->addComponent<SkeletonAnimation>();
    anim->animationName = "Idle 1";
    h.run(1);
  }
  testing::Harness h{false};
  GameObject* truck = nullptr;
  GameObject* cab = nullptr;
  GameObject* hub = nullptr;
  SkeletonAnimation* anim = nullptr;
};

TEST(SkeletonAnimation, PlaysTheNamedMotionsFromRestAndKeepsOthersAtRest) {
  Rig r;
  r.h.run(14);  // a quarter period: the bob and the swing at their top
  double t = r.anim->time();
  // One frame from the constructor plus 14 here makes 15, or 0.25 s.
  EXPECT_NEAR(t, 15.0 / 60, 1e-6);
  float wave = float(std::sin(6.283185307 * t));
  EXPECT_NEAR(r.cab->transform().localPosition().y, 2 + 0.1f * wave, 1e-5f);
  EXPECT_NEAR(r.cab->transform().localPosition().x, 1, 1e-6f);
  EXPECT_NEAR(r.cab->transform().localRotation(), 10 + 4 * wave, 1e-4f);
  EXPECT_FLOAT_EQ(r.hub->transform().localRotation(), 0) << "not in \"Idle 1\"";

  r.anim->play("Forward");
  EXPECT_DOUBLE_EQ(r.anim->time(), 0);
  EXPECT_NEAR(r.cab->transform().localPosition().y, 2, 1e-6f) << "back at rest at once";
  EXPECT_NEAR(r.cab->transform().localRotation(), 10, 1e-6f);
  r.h.run(30);
  // Half a second at -90 degrees per second gives -45.
  EXPECT_NEAR(r.hub->transform().localRotation(), -45, 1e-3f);
}

TEST(SkeletonAnimation, AskingForThePlayingAnimationDoesNotRestartIt) {
  Rig r;
  r.h.run(20);
  double before = r.anim->time();
  for (int i = 0; i < 10; ++i) {
    // A restart on each request would leave the time at one frame, not ten frames past `before`.
    r.anim->play("Idle 1");
    r.h.run(1);
  }
  EXPECT_NEAR(r.anim->time(), before + 10.0 / 60, 1e-6);
}

TEST(SkeletonAnimation, AMotionWithoutAPeriodStandsStillInsteadOfBreakingThePose) {
  Rig r;
  // The constructor's frame has already moved the cab off its rest pose, so it must return to
  // exactly 2 and 10. Dividing by this period would give a NaN pose, which fails both comparisons.
  r.cab->getComponent<BoneMotion>()->period = 0;
  r.h.run(10);
  EXPECT_FLOAT_EQ(r.cab->transform().localPosition().y, 2);
  EXPECT_FLOAT_EQ(r.cab->transform().localRotation(), 10);
}

}  // namespace
}  // namespace ink
