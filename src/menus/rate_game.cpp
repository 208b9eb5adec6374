#include "menus/rate_game.h"

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/store/prefs.h"
#include "play/ui_control.h"
#include "save/keys.h"
#include "services/nimbra_bridge.h"

namespace inkfall {

namespace {
constexpr int kWinsBeforeAsking = 5;
}  // namespace

// ------------------------------------------------------------------ RateGame

void RateGame::start() {
  uiControl = scene().findComponent<UIControl>("MainUI");
  ink::Prefs& prefs = engine().prefs();
  if (prefs.getInt(keys::kShowRate, 0) == kWinsBeforeAsking && prefs.getInt(keys::kRate, 0) == 0) {
    if (panelRate) panelRate->setActive(true);
    if (uiControl) uiControl->PauseDrawLine();
  }
}

void RateGame::Rate() {
  // Without the bridge there is no store page to open: the panel stays and nothing is stored.
  NimbraBridge* bridge = NimbraBridge::instance(engine());
  if (!bridge) return;
  bridge->Rate();
  engine().prefs().setInt(keys::kRate, 1);
  closePanel();
}

void RateGame::NoRate() {
  engine().prefs().setInt(keys::kShowRate, 0);
  closePanel();
}

void RateGame::closePanel() {
  if (panelRate) panelRate->setActive(false);
  if (uiControl) uiControl->ResumeDrawLine();  // drawing comes back 0.1 s later
}

INK_COMPONENT(RateGame, "RateGame") {
  t.field("panelRate", &RateGame::panelRate);
  t.op("Rate", &RateGame::Rate);
  t.op("NoRate", &RateGame::NoRate);
}

// ------------------------------------------------------------------ UIoff

void UIoff::start() {
  uiOFF.clear();
  for (ink::GameObject* o : scene().findWithTag("uiOFF")) uiOFF.push_back(o);
  if (ink::GameObject* stick = scene().find("Temp Fixed Joystick")) {
    tempJoystick = stick;
    stick->setActive(false);
  }
}

void UIoff::update() {
  const ink::Input& in = engine().input();
  // The stand-by joystick goes with the interface it stands in for: a level with nothing tagged
  // "uiOFF" has no interface to swap, so its joystick is left alone.
  auto setAll = [this](bool visible) {
    for (auto& o : uiOFF)
      if (o) o->setActive(visible);
    if (tempJoystick && !uiOFF.empty()) tempJoystick->setActive(!visible);
  };
  if (in.keyPressed(ink::Key::S)) setAll(false);
  if (in.keyPressed(ink::Key::R)) setAll(true);
}

INK_COMPONENT(UIoff, "UIoff") {
  t.field("uiOFF", &UIoff::uiOFF);
  t.field("tempJoystick", &UIoff::tempJoystick);
}

}  // namespace inkfall
