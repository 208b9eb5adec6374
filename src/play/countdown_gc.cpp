/*
 * Runs the countdown and the win as a small state machine stepped once per frame. CountTimeWin
 * lowers the shown value one second at a time while the controller's condition holds and resets it
 * when the condition ends; WinGame watches that value and, at 1, stops the drawing and queues the
 * delayed steps of the win sequence. The virtual methods supply the condition, the start time and
 * the digit's threshold.
 */
#include "play/countdown_gc.h"

#include <cstdio>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace inkfall {

namespace {

// Delays of the win sequence after a firing, seconds.
constexpr double kDigitOff = 0.5;
constexpr double kPanel = 1.5;
constexpr double kFireworkSoundOff = 4.8;
constexpr double kMusicBack = 7;

// A number in its shortest form: 2 → "2", 0.5 → "0.5".
std::string shortest(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(value));
  return buf;
}

void switchOn(const ink::Handle<ink::AudioSource>& source, bool on) {
  if (source) source->setEnabled(on);
}

}  // namespace

CountdownGC* winControllerOf(const ink::GameObject* hud) {
  if (!hud) return nullptr;
  for (auto& c : hud->components())
    if (auto* gc = dynamic_cast<CountdownGC*>(c.get()); gc && gc->enabled() && !gc->destroyed())
      return gc;
  return nullptr;
}

void CountdownGC::start() {
  drawLine = DrawingController::of(scene());
  if (ink::GameObject* fireworks = scene().find("Phao Hoa")) {
    phaoHoa = fireworks;
    fireworks->setActive(false);
  }
  if (!drawLine) ink::Log::warning(typeName() + ": no drawing controller on an object \"Draw Line\"");
}

void CountdownGC::update() {
  // The win check comes first, so a value that reaches 1 in this frame is acted on in the next.
  WinGame();
  CountTimeWin();
}

void CountdownGC::WinGame() {
  // An exact float comparison works here because the value only moves in whole steps from 3.
  if (threeSecond != 1) return;
  if (drawLine) drawLine->setEnabled(false);
  if (fireWork) fireWork->Play();
  winSequence();
}

void CountdownGC::winSequence() {
  after(kDigitOff, [this] {
    if (countTime) countTime->setEnabled(false);
    if (phaoHoa) phaoHoa->setActive(true);
    switchOn(countTimeAudio, false);
    if (truckIdling) truckIdling->Stop();
  });
  after(kPanel, [this] {
    if (winGame) winGame->setActive(true);
    if (musicWin) musicWin->Play();
    switchOn(musicIngame, false);
  });
  after(kFireworkSoundOff, [this] {
    if (fireWork) fireWork->Stop();
  });
  after(kMusicBack, [this] { switchOn(musicIngame, true); });
}

void CountdownGC::CountTimeWin() {
  if (!hasCondition()) return;
  if (countdownRuns()) {
    double t0 = countdownFrom();
    // With t0 = 10 the value drops to 2 after 11, to 1 after 12 and to 0 after 13, where
    // tempSecond is 3 and counting ends. A frame takes at most one step, even after a long delay.
    if (tempSecond < 3 && engine().time().clock > t0 + tempSecond + 1) {
      threeSecond -= 1;
      tempSecond += 1;
      if (countTime) countTime->setText(shortest(threeSecond));
    }
    // At or below the threshold the digit and its sound are left as they are.
    if (threeSecond > digitOnAbove()) {
      if (countTime) countTime->setEnabled(true);
      switchOn(countTimeAudio, true);
    }
    return;
  }
  // Runs every frame without a countdown, so an interrupted count starts again from 3.
  if (countTime) {
    countTime->setText("3");
    countTime->setEnabled(false);
  }
  threeSecond = 3;
  tempSecond = 0;
  switchOn(countTimeAudio, false);
}

}  // namespace inkfall
