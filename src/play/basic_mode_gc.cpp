/*
 * Ties the shared countdown to the goal zone: start looks the Target up once, and the header's
 * overrides read it each frame, so the countdown step of CountdownGC follows what the Target
 * reports. The registration at the end gives names to the fields and operations.
 */
#include "play/basic_mode_gc.h"

#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace inkfall {

void BasicModeGC::start() {
  target = scene().findComponent<Target>("Target");
  CountdownGC::start();
  // Without a Target hasCondition() stays false, so the countdown step returns early and the count
  // never leaves 3.
  if (!target) ink::Log::error("BasicModeGC: no Target on an object \"Target\"; no win possible");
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
