/*
 * Keeps a pen cursor on the drawing point and shows it while a stroke is being drawn. Each cursor
 * finds the drawing controller at start, then every frame copies its point and switches a child
 * picture on or off. One variant picks the child by the saved pen number and also hides it while
 * the UI stops drawing; the other uses its first child. A small extra component spins its object.
 */
#include "drawing/pen_sprite.h"

#include <string>

#include "drawing/drawing_controller.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/store/prefs.h"
#include "play/ui_control.h"
#include "save/keys.h"

namespace inkfall {

namespace {

// Without a controller the cursor stays where it is.
void follow(ink::Transform& cursor, const DrawingController* drawLine) {
  if (!drawLine) return;
  const ink::Vec2 at = drawLine->drawPoint();
  cursor.setPosition(ink::Vec3(at.x, at.y, kPenCursorZ));
}

// A missing controller counts as not drawing, which keeps the picture hidden.
bool drawing(const DrawingController* drawLine) { return drawLine && drawLine->drawing(); }

}  // namespace

// ------------------------------------------------------------------ PenSprite

void PenSprite::start() {
  SetupPenSprite();
  drawLine = DrawingController::of(scene());
  uiControl = scene().findComponent<UIControl>("MainUI");
  if (!drawLine) ink::Log::error("PenSprite: no drawing controller on an object \"Draw Line\"");
}

void PenSprite::update() {
  // Moving first means the picture is already at the drawing point in the frame it appears.
  FollowDrawLine();
  ShowPenSpriteWhenDrawLine();
}

void PenSprite::SetupPenSprite() {
  const int pen = engine().prefs().getInt(keys::kPen, 0);
  // The pen number is the child's index. The sign is tested first because -1 cast to size_t would
  // become a huge index.
  penSprite = pen >= 0 ? gameObject().child(size_t(pen)) : nullptr;
  if (!penSprite)
    ink::Log::warning("PenSprite on \"" + gameObject().name + "\": no picture for pen " +
                      std::to_string(pen) + " (it has " +
                      std::to_string(gameObject().childCount()) + "); the cursor stays hidden");
}

void PenSprite::FollowDrawLine() { follow(transform(), drawLine.get()); }

void PenSprite::ShowPenSpriteWhenDrawLine() {
  if (!penSprite) return;
  const bool paused = uiControl && uiControl->stopDrawLine;
  // Set both ways each frame, so a pause hides the picture even in mid-stroke. Without a UIControl
  // nothing counts as paused.
  penSprite->setActive(drawing(drawLine.get()) && !paused);
}

// ------------------------------------------------------------------ TempPenSprite

void TempPenSprite::start() {
  drawLine = DrawingController::of(scene());
  if (!drawLine)
    ink::Log::error("TempPenSprite: no drawing controller on an object \"Draw Line\"");
}

void TempPenSprite::update() {
  FollowDrawLine();
  ShowPenSpriteWhenDrawLine();
}

void TempPenSprite::FollowDrawLine() { follow(transform(), drawLine.get()); }

void TempPenSprite::ShowPenSpriteWhenDrawLine() {
  if (ink::GameObject* picture = gameObject().child(0)) picture->setActive(drawing(drawLine.get()));
}

// ------------------------------------------------------------------ EffectsPen

void EffectsPen::update() {
  // Scaling by frame time keeps the turn per second the same at 30 and 60 fps.
  transform().setLocalRotation(transform().localRotation() +
                               kDegreesPerSecond * engine().time().frameTime);
}

// ------------------------------------------------------------------ registration

INK_COMPONENT(PenSprite, "PenSprite") {
  t.field("penSprite", &PenSprite::penSprite);
  t.op("SetupPenSprite", &PenSprite::SetupPenSprite);
  t.op("FollowDrawLine", &PenSprite::FollowDrawLine);
  t.op("ShowPenSpriteWhenDrawLine", &PenSprite::ShowPenSpriteWhenDrawLine);
}

INK_COMPONENT(TempPenSprite, "TempPenSprite") {
  t.op("FollowDrawLine", &TempPenSprite::FollowDrawLine);
  t.op("ShowPenSpriteWhenDrawLine", &TempPenSprite::ShowPenSpriteWhenDrawLine);
}

INK_COMPONENT(EffectsPen, "EffectsPen") {}

}  // namespace inkfall
