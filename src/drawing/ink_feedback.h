// InkFeedback: what the player sees when the ink does not go where the finger is. It lives on a
// child of "Draw Line" and the drawing controller tells it what happened:
//   - a press that cannot start a stroke (inside ground or a no-draw area) leaves a short red
//     ghost mark at the finger that shakes and fades (`markDuration` seconds);
//   - while the pen is held back by a blocking collider and the finger runs on, a muted dashed
//     segment joins the stroke's end to the finger, so the player sees where and why the
//     stroke stops. It shows only in frames in which the controller asks for it.
// It draws in world units over the level's pieces and never changes what is accepted.
#pragma once

#include <cstdint>

#include "platform/base/math.h"
#include "platform/render/render.h"

namespace inkfall {

class InkFeedback : public ink::Renderer2D {
 public:
  float markDuration = 0.45f;  // seconds the refusal mark lasts
  float markRadius = 0.2f;     // world units
  ink::Color markColor = ink::Color::rgba8(221, 76, 68, 230);
  float ghostWidth = 0.05f;  // world units
  float ghostDash = 0.14f;   // world units of dash, and as much gap
  ink::Color ghostColor = ink::Color::rgba8(150, 140, 165, 150);
  // The ghost shows only when the finger is at least this far from the pen (world units): a
  // pen that merely trails a fast finger is not cut.
  float ghostMinGap = 0.3f;

  // A refused press at `world`: the mark starts again from there.
  void refuse(ink::Vec2 world);
  // The pen at `pen` is held back while the finger is at `finger`: the ghost shows this frame
  // (if the gap is wide enough).
  void showGhost(ink::Vec2 pen, ink::Vec2 finger);

  bool markShowing() const { return markLeft_ > 0; }
  ink::Vec2 markAt() const { return markAt_; }
  bool ghostShowing() const;
  ink::Vec2 ghostFrom() const { return ghostFrom_; }
  ink::Vec2 ghostTo() const { return ghostTo_; }

  void update() override;
  void draw(ink::Canvas& canvas) override;

 private:
  float markLeft_ = 0;  // seconds
  ink::Vec2 markAt_;
  ink::Vec2 ghostFrom_, ghostTo_;
  uint64_t ghostFrame_ = 0;  // the frame that asked for the ghost
};

}  // namespace inkfall
