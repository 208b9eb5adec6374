// The pen cursor: while the player draws, a picture of the selected pen follows the finger.
//
// PenSprite sits on a level object whose children are the pen pictures in pen-index order
// (child 0 is pen 0, child 9 pen 9). At start it takes the child of the selected pen ("Pen");
// every frame it moves itself to where the level's drawing controller last drew (the pen of
// DrawLine, the finger of TempDrawLine) at z −10, in front of the level, and shows that picture
// only while a stroke is drawn and drawing is not paused (UIControl::stopDrawLine). Only the
// selected picture is ever shown or hidden; the others keep their scene state.
//
// TempPenSprite is the simpler cursor: its first child is shown while a stroke is drawn, the
// pause playing no part. EffectsPen slowly spins its object: 10 degrees per second,
// counter-clockwise.
#pragma once

#include "platform/base/handle.h"
#include "platform/core/object.h"

namespace inkfall {

class DrawingController;
class UIControl;

// The cursor's depth: in front of the level (greater z draws first).
inline constexpr float kPenCursorZ = -10;

class PenSprite : public ink::Component {
 private:
  ink::Handle<DrawingController> drawLine;  // on "Draw Line", taken at start

 public:
  ink::Handle<ink::GameObject> penSprite;  // the picture shown: the child at index "Pen"

 private:
  ink::Handle<UIControl> uiControl;  // on "MainUI", taken at start

 public:
  // penSprite = the child whose index is the selected pen (none when there is no such child).
  void SetupPenSprite();
  // The cursor to (mouse.x, mouse.y, −10).
  void FollowDrawLine();
  // The picture shown while a stroke is drawn and drawing is not paused, hidden otherwise.
  void ShowPenSpriteWhenDrawLine();

  void start() override;
  void update() override;
};

class TempPenSprite : public ink::Component {
 private:
  ink::Handle<DrawingController> drawLine;  // on "Draw Line", taken at start

 public:
  void FollowDrawLine();
  // The first child shown while a stroke is drawn, paused or not.
  void ShowPenSpriteWhenDrawLine();

  void start() override;
  void update() override;
};

class EffectsPen : public ink::Component {
 public:
  static constexpr float kDegreesPerSecond = 10;
  void update() override;
};

}  // namespace inkfall
