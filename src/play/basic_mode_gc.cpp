#include "play/basic_mode_gc.h"

#include <cstdio>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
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

void BasicModeGC::start() {
  target = scene().findComponent<Target>("Target");
  drawLine = scene().findComponent<DrawLine>("Draw Line");
  if (ink::GameObject* fireworks = scene().find("Phao Hoa")) {
    phaoHoa = fireworks;
    fireworks->setActive(false);
  }
  if (!target) ink::Log::error("BasicModeGC: no Target on an object \"Target\"; no win possible");
  if (!drawLine) ink::Log::warning("BasicModeGC: no DrawLine on an object \"Draw Line\"");
}

void BasicModeGC::update() {
  WinGame();
  CountTimeWin();
}

void BasicModeGC::WinGame() {
  if (threeSecond != 1) return;
  if (drawLine) drawLine->setEnabled(false);
  if (fireWork) fireWork->Play();
  winSequence();
}

void BasicModeGC::winSequence() {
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

void BasicModeGC::CountTimeWin() {
  if (!target) return;
  if (target->beginCountTime) {
    double t0 = target->timeLine;
    if (tempSecond < 3 && engine().time().clock > t0 + tempSecond + 1) {
      threeSecond -= 1;
      tempSecond += 1;
      if (countTime) countTime->setText(shortest(threeSecond));
    }
    // At 1 and 0 the digit and its sound are left as they are.
    if (threeSecond > 1) {
      if (countTime) countTime->setEnabled(true);
      switchOn(countTimeAudio, true);
    }
  }
  if (!target->beginCountTime) {
    if (countTime) {
      countTime->setText("3");
      countTime->setEnabled(false);
    }
    threeSecond = 3;
    tempSecond = 0;
    switchOn(countTimeAudio, false);
  }
}

void BasicModeGC::ElevateUp() { up = true; }
void BasicModeGC::ElevateDown() { down = true; }
void BasicModeGC::NotElevate() {
  up = false;
  down = false;
}

INK_COMPONENT(BasicModeGC, "BasicModeGC") {
  t.field("winGame", &BasicModeGC::winGame);
  t.field("countTime", &BasicModeGC::countTime);
  t.field("up", &BasicModeGC::up);
  t.field("down", &BasicModeGC::down);
  t.field("countTimeAudio", &BasicModeGC::countTimeAudio);
  t.field("fireWork", &BasicModeGC::fireWork);
  t.field("musicWin", &BasicModeGC::musicWin);
  t.field("musicIngame", &BasicModeGC::musicIngame);
  t.field("truckIdling", &BasicModeGC::truckIdling);
  t.op("WinGame", &BasicModeGC::WinGame);
  t.op("CountTimeWin", &BasicModeGC::CountTimeWin);
  t.op("ElevateUp", &BasicModeGC::ElevateUp);
  t.op("ElevateDown", &BasicModeGC::ElevateDown);
  t.op("NotElevate", &BasicModeGC::NotElevate);
}

}  // namespace inkfall
