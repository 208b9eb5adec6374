/*
 * Draws two short-lived hints over the level: a shaking crossed circle where a press was refused,
 * and a dashed line from the pen to the finger. The mark runs on a countdown that refuse restarts
 * and update lowers, while the ghost is tied to a frame number and needs a fresh showGhost call
 * each frame.
 */
#include "drawing/ink_feedback.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace inkfall {

namespace {
constexpr float kShakeHz = 22;        // side-to-side shakes per second
constexpr float kShakeAmount = 0.3f;  // of the mark's radius, at the start
}  // namespace

void InkFeedback::refuse(ink::Vec2 world) {
  markAt_ = world;
  markLeft_ = markDuration;
}

void InkFeedback::showGhost(ink::Vec2 pen, ink::Vec2 finger) {
  if (ink::distance(pen, finger) < ghostMinGap) return;
  ghostFrom_ = pen;
  ghostTo_ = finger;
  ghostFrame_ = engine().time().frame;
}

bool InkFeedback::ghostShowing() const {
  // Frame 0 stands for no ghost yet, so the initial value cannot match.
  return ghostFrame_ != 0 && ghostFrame_ == engine().time().frame;
}

void InkFeedback::update() {
  if (markLeft_ > 0) markLeft_ = std::max(0.f, markLeft_ - engine().time().frameTime);
}

void InkFeedback::draw(ink::Canvas& canvas) {
  // The pieces are placed in world units; this object may sit anywhere.
  ink::Affine2 toLocal = ink::localToWorld(transform()).inverse();
  if (markShowing() && markDuration > 0) {
    float u = 1 - markLeft_ / markDuration;  // 0 → 1 over the mark's life
    float fade = 1 - u * u;
    // The swing shrinks as the mark ages: halfway, at u = 0.5, it reaches 0.15 of the radius and
    // fade is 0.75.
    float shake = std::sin(u * markDuration * kShakeHz * 2 * ink::kPi) * kShakeAmount * (1 - u);
    ink::Vec2 c = toLocal.apply(markAt_ + ink::Vec2{shake * markRadius, 0});
    float r = markRadius * (0.85f + 0.15f * u);
    ink::Color col{markColor.r, markColor.g, markColor.b, markColor.a * fade};
    canvas.outlineCircle(c, r, r * 0.22f, col);
    float arm = r * 0.45f;
    canvas.line(c + ink::Vec2{-arm, -arm}, c + ink::Vec2{arm, arm}, r * 0.2f, col);
    canvas.line(c + ink::Vec2{-arm, arm}, c + ink::Vec2{arm, -arm}, r * 0.2f, col);
  }
  if (ghostShowing()) {
    ink::Vec2 a = toLocal.apply(ghostFrom_), b = toLocal.apply(ghostTo_);
    float length = ink::distance(a, b);
    if (length > 0 && ghostDash > 0) {
      ink::Vec2 dir = (b - a) * (1 / length);
      // Each step covers a dash and an equal gap, and the last dash is clipped: length 0.25 with
      // dash 0.1 gives 0 to 0.1 and 0.2 to 0.25. A zero dash would never advance, hence the check
      // above.
      for (float at = 0; at < length; at += 2 * ghostDash)
        canvas.line(a + dir * at, a + dir * std::min(length, at + ghostDash), ghostWidth,
                    ghostColor);
    }
    canvas.outlineCircle(b, ghostWidth * 2.2f, ghostWidth * 0.8f, ghostColor);
  }
}

INK_COMPONENT(InkFeedback, "InkFeedback") {
  t.field("sortingOrder", &InkFeedback::sortingOrder);
  t.field("markDuration", &InkFeedback::markDuration);
  t.field("markRadius", &InkFeedback::markRadius);
  t.field("markColor", &InkFeedback::markColor);
  t.field("ghostWidth", &InkFeedback::ghostWidth);
  t.field("ghostDash", &InkFeedback::ghostDash);
  t.field("ghostColor", &InkFeedback::ghostColor);
  t.field("ghostMinGap", &InkFeedback::ghostMinGap);
}

}  // namespace inkfall
