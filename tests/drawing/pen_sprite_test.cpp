// The pen cursor in the small test level: where it sits, when the selected pen's picture shows
// (before any press, after a blocked press, during a stroke, while drawing is paused), the
// simpler cursor that ignores the pause, and the slow spin of EffectsPen.
#include "drawing/pen_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/level_fixture.h"

namespace inkfall {
namespace {

using testing::LevelFixture;
using testing::LevelOptions;

// A cursor object with ten pictures; picture 2 starts shown (its scene state), the rest hidden.
struct Cursor {
  ink::GameObject* object = nullptr;
  std::vector<ink::GameObject*> pictures;

  template <class C>
  static Cursor make(LevelFixture& fx) {
    Cursor c;
    c.object = fx.scene().createObject("Cursor", fx.root);
    for (int pen = 0; pen <= 9; ++pen) {
      ink::GameObject* p = fx.scene().createObject("Pen " + std::to_string(pen), c.object);
      p->setActive(pen == 2);
      c.pictures.push_back(p);
    }
    c.object->addComponent<C>();
    return c;
  }
  bool shown(int pen) const { return pictures[size_t(pen)]->activeSelf(); }
  ink::Vec3 at() const { return object->transform().position(); }
};

LevelOptions withPen(int pen) {
  LevelOptions o;
  o.pen = pen;
  return o;
}

void expectAt(const Cursor& c, ink::Vec2 world) {
  EXPECT_NEAR(c.at().x, world.x, 1e-3);
  EXPECT_NEAR(c.at().y, world.y, 1e-3);
  EXPECT_FLOAT_EQ(c.at().z, -10);
}

TEST(PenSprite, ShowsTheSelectedPenOnlyWhileAStrokeIsDrawn) {
  LevelFixture fx(withPen(7));
  Cursor c = Cursor::make<PenSprite>(fx);
  fx.run(2);
  auto* sprite = c.object->getComponent<PenSprite>();
  EXPECT_EQ(sprite->penSprite.get(), c.pictures[7]) << "the eighth child is pen 7's";
  expectAt(c, {0, 0});  // the controller's pointer before any press
  EXPECT_FALSE(c.shown(7));

  const ink::Vec2 from = fx.engine().screenToWorld(fx.screen({-1, 1}));
  fx.pressAt(3, {-1, 1});
  fx.moveAt(4, {0, 1.5f});
  fx.run(3);
  ASSERT_FALSE(fx.draw->line.empty());
  EXPECT_TRUE(c.shown(7));
  expectAt(c, fx.draw->mouse.xy());
  EXPECT_GT(c.at().x, from.x) << "the cursor went on with the finger";

  fx.releaseAt(fx.frame() + 1, {0, 1.5f});
  fx.run(2);
  EXPECT_FALSE(c.shown(7));
  for (int pen = 0; pen <= 9; ++pen)
    if (pen != 7) EXPECT_EQ(c.shown(pen), pen == 2) << "pen " << pen << " keeps its scene state";
}

TEST(PenSprite, ABlockedPressMovesTheCursorButShowsNothingUntilAStrokeStarts) {
  LevelFixture fx(withPen(3));
  Cursor c = Cursor::make<PenSprite>(fx);
  fx.pressAt(3, {5, 0});  // inside the wall
  fx.run(4);
  EXPECT_TRUE(fx.draw->line.empty());
  expectAt(c, fx.engine().screenToWorld(fx.screen({5, 0})));
  EXPECT_FALSE(c.shown(3));

  fx.moveAt(5, {1, 0});  // off the wall: the stroke starts once the pen is clear
  ASSERT_TRUE(fx.h().runUntil([&] { return !fx.draw->line.empty(); }, 30));
  fx.run(1);
  EXPECT_TRUE(c.shown(3));
}

TEST(PenSprite, ThePauseHidesThePictureOfPenSpriteOnlyNotOfTempPenSprite) {
  LevelFixture fx(withPen(0));
  Cursor sprite = Cursor::make<PenSprite>(fx);
  Cursor temp = Cursor::make<TempPenSprite>(fx);
  fx.pressAt(3, {0, 1});
  fx.run(4);
  ASSERT_FALSE(fx.draw->line.empty());
  EXPECT_TRUE(sprite.shown(0));
  EXPECT_TRUE(temp.shown(0));

  fx.ui->stopDrawLine = true;  // a panel opened over the level mid-stroke
  fx.run(1);
  EXPECT_FALSE(sprite.shown(0));
  EXPECT_TRUE(temp.shown(0));
  expectAt(temp, fx.draw->mouse.xy());

  fx.ui->stopDrawLine = false;
  fx.run(1);
  EXPECT_TRUE(sprite.shown(0));
  fx.releaseAt(fx.frame() + 1, {0, 1});
  fx.run(2);
  EXPECT_FALSE(sprite.shown(0));
  EXPECT_FALSE(temp.shown(0));
}

TEST(PenSprite, APenWithoutAPictureLeavesEveryPictureAlone) {
  LevelFixture fx(withPen(12));
  Cursor c = Cursor::make<PenSprite>(fx);
  fx.pressAt(3, {0, 1});
  fx.run(4);
  EXPECT_EQ(c.object->getComponent<PenSprite>()->penSprite.get(), nullptr);
  for (int pen = 0; pen <= 9; ++pen) EXPECT_EQ(c.shown(pen), pen == 2);
  expectAt(c, fx.draw->mouse.xy());
}

TEST(EffectsPen, TurnsTenDegreesASecondCounterClockwise) {
  LevelFixture fx;
  ink::GameObject* o = fx.scene().createObject("Glow", fx.root);
  o->transform().setLocalRotation(5);
  o->addComponent<EffectsPen>();
  fx.run(1);  // the frame it starts in turns it too
  const float first = o->transform().localRotation();
  fx.run(90);
  EXPECT_NEAR(o->transform().localRotation() - first, 10 * 90 * fx.engine().time().frameTime, 1e-3);
  EXPECT_NEAR(o->transform().localRotation() - first, 15, 1e-2) << "1.5 s at 60 frames a second";
}

}  // namespace
}  // namespace inkfall
