// The mini camera sits on its pen: world position, all three coordinates, every frame.
#include "mechanisms/mini_camera.h"

#include <gtest/gtest.h>

#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;

TEST(MiniCamera, FollowsItsPenInTheWorld) {
  LevelFixture fx;
  ink::GameObject* holder = fx.scene().createObject("Holder", fx.root);
  // The quarter turn of the holder makes the pen's local and world positions differ: local (1, 0)
  // turns to (0, 1), and adding (2, 1) gives the (2, 2) expected below.
  holder->transform().setLocalPosition({2, 1, 0});
  holder->transform().setLocalRotation(90);
  ink::GameObject* pen = fx.scene().createObject("Marker", holder);
  pen->transform().setLocalPosition({1, 0, -4});
  ink::GameObject* cam = fx.scene().createObject("MiniCam", fx.root);
  // Starts at a depth other than the pen's -4, so the z check fails if the camera keeps its own.
  cam->transform().setLocalPosition({0, 0, -10});
  auto* mini = cam->addComponent<MiniCamera>();
  mini->pen = pen;
  mini->offset = {5, 5, 5};  // not applied
  fx.run(1);
  ink::Vec3 want = pen->transform().position();
  EXPECT_NEAR(want.x, 2, 1e-5f);
  EXPECT_NEAR(want.y, 2, 1e-5f);
  EXPECT_EQ(cam->transform().position().x, want.x);
  EXPECT_EQ(cam->transform().position().y, want.y);
  EXPECT_EQ(cam->transform().position().z, want.z);

  // Only the parent moves; the pen's local position stays the same, so a camera that watched that
  // or copied once would be left behind.
  holder->transform().setLocalPosition({-3, 0.5f, 0});
  fx.run(1);
  EXPECT_EQ(cam->transform().position().x, pen->transform().position().x);
  EXPECT_EQ(cam->transform().position().y, pen->transform().position().y);
}

TEST(MiniCamera, WithoutAPenItFollowsTheDrawingPen) {
  LevelFixture fx;
  ink::GameObject* cam = fx.scene().createObject("MiniCam", fx.root);
  auto* mini = cam->addComponent<MiniCamera>();
  fx.run(1);
  EXPECT_EQ(mini->pen.get(), fx.pen);
  // The pen follows the finger while a stroke is drawn; the camera follows the pen.
  uint64_t f = fx.frame() + 1;
  // The press lands on frame f and the moves on f + 1 to f + 30, so 31 frames play them all,
  // ending at (-1.5, 1.9) with the finger still down.
  fx.pressAt(f, {-3, 1});
  for (int i = 1; i <= 30; ++i) fx.moveAt(f + i, {-3 + 0.05f * i, 1 + 0.03f * i});
  fx.run(31);
  ink::Vec2 penAt = fx.pen->transform().position().xy();
  EXPECT_GT(penAt.x, -2.f) << "the pen has moved";
  EXPECT_EQ(cam->transform().position().xy(), penAt);
}

}  // namespace
}  // namespace inkfall
