/*
 * Runs a timed opening turn and then swaps the box for the start button; a second component scales
 * a button while it is pressed.
 */
#include "mechanisms/start_game.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace inkfall {

// ------------------------------------------------------------------ StartGame

void StartGame::start() {
  if (start_button) start_button->setActive(false);
  // The second wait is nested so that its pause counts from the stop: by default the button
  // appears 2 + 0.2 = 2.2 s after start.
  after(timeStopRotate, [this] {
    setEnabled(false);  // ends the turning; this routine goes on
    after(kPause, [this] {
      if (temp_box) temp_box->setActive(false);
      if (start_button) start_button->setActive(true);
    });
  });
}

void StartGame::update() {
  ink::Transform& t = transform();
  t.setLocalRotation(t.localRotation() + rotateSpeed * engine().time().frameTime);
}

INK_COMPONENT(StartGame, "StartGame") {
  t.field("timeStopRotate", &StartGame::timeStopRotate);
  t.field("rotateSpeed", &StartGame::rotateSpeed);
  t.field("start_button", &StartGame::start_button);
  t.field("temp_box", &StartGame::temp_box);
}

// ------------------------------------------------------------------ EffectsUpDown

void EffectsUpDown::start() {
  ink::Vec3 s = transform().localScale();
  scaleX = s.x;
  scaleY = s.y;
}

// Scales from the size saved at start, not the current one, so repeated presses do not shrink it
// further: 1.5 becomes 1.2 each time.
void EffectsUpDown::DownEffects() { transform().setLocalScale({0.8f * scaleX, 0.8f * scaleY, 0}); }

void EffectsUpDown::UpEffects() { transform().setLocalScale({scaleX, scaleY, 0}); }

INK_COMPONENT(EffectsUpDown, "EffectsUpDown") {
  t.field("scaleX", &EffectsUpDown::scaleX);
  t.field("scaleY", &EffectsUpDown::scaleY);
  t.op("DownEffects", &EffectsUpDown::DownEffects);
  t.op("UpEffects", &EffectsUpDown::UpEffects);
}

}  // namespace inkfall
