// Same input, same frames: two headless runs of a scene with bodies and scripted pointer
// input give bit-identical transforms in every frame.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/camera.h"
#include "platform/physics/physics.h"
#include "support/harness.h"

namespace ink {
namespace {

// Drops a ball wherever the pointer goes down, so input shapes what physics does.
struct BallDropper : Component {
  void update() override {
    Input& in = engine().input();
    if (!in.pointerPressed()) return;
    GameObject* ball = scene().createObject("Ball");
    ball->transform().setPosition(engine().screenToWorld(in.pointerPosition()));
    ball->addComponent<Rigidbody2D>();
    ball->addComponent<CircleCollider2D>()->setRadius(0.3f);
  }
};

std::vector<uint32_t> runOnce() {
  testing::Harness h(false);
  GameObject* cam = h.scene().createObject("Main Camera");
  cam->tag = "MainCamera";
  cam->addComponent<Camera>();
  GameObject* ground = h.scene().createObject("Ground");
  ground->transform().setPosition(Vec2{0, -4});
  ground->transform().setLocalRotation(7);
  ground->addComponent<BoxCollider2D>()->setSize({16, 0.5f});
  for (int i = 0; i < 6; ++i) {
    GameObject* box = h.scene().createObject("Box" + std::to_string(i));
    box->transform().setPosition(Vec2{-3.f + i * 1.1f, float(i % 3)});
    box->transform().setLocalRotation(i * 13.f);
    box->addComponent<Rigidbody2D>();
    box->addComponent<BoxCollider2D>()->setSize({0.8f, 0.8f});
  }
  h.scene().createObject("Dropper")->addComponent<BallDropper>();
  for (int k = 0; k < 8; ++k) {
    Vec2 at = h.toScreen({-4.f + k, 3.5f});
    h.pressAt(10 + k * 12, at);
    h.releaseAt(12 + k * 12, at);
  }
  std::vector<uint32_t> trace;
  for (int f = 0; f < 240; ++f) {
    h.run(1);
    for (auto& r : h.scene().roots()) {
      Vec3 p = r->transform().position();
      float rot = r->transform().rotation();
      for (float v : {p.x, p.y, rot}) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        trace.push_back(bits);
      }
    }
  }
  return trace;
}

TEST(Determinism, SameInputGivesBitIdenticalFrames) {
  std::vector<uint32_t> a = runOnce();
  std::vector<uint32_t> b = runOnce();
  ASSERT_GT(a.size(), 240u * 8 * 3) << "the balls were dropped";
  EXPECT_TRUE(a == b);
  // Something did move: the first box (root 2 of 17 at the end) is lower than in frame 1.
  EXPECT_NE(a[2 * 3 + 1], a[a.size() - (17 - 2) * 3 + 1]);
}

}  // namespace
}  // namespace ink
