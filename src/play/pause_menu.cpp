#include "play/pause_menu.h"

#include "drawing/drawing_controller.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "play/ui_control.h"

namespace inkfall {

void PauseMenu::start() {
  if (ink::GameObject* ui = scene().find("MainUI")) uiControl_ = ui->getComponent<UIControl>();
  drawLine_ = DrawingController::of(scene());
  if (!uiControl_) ink::Log::warning("PauseMenu: no UIControl on \"MainUI\"; no way out of a pause");
  if (panel) panel->setActive(false);
}

void PauseMenu::update() {
  // Looking away from a level in play pauses it; a won level has nothing left to hold.
  bool won = drawLine_ && !drawLine_->enabled();
  if (engine().input().focusLost() && !paused_ && !won) Pause();
}

void PauseMenu::Pause() {
  if (paused_) return;
  paused_ = true;
  engine().time().timeScale = 0;
  if (UIControl* ui = uiControl_.get()) {
    drawingWasPaused_ = ui->stopDrawLine;
    ui->PauseDrawLine();
  }
  if (panel) panel->setActive(true);
}

void PauseMenu::unpause() {
  if (!paused_) return;
  paused_ = false;
  engine().time().timeScale = 1;
  if (panel) panel->setActive(false);
}

void PauseMenu::Resume() {
  if (!paused_) return;
  unpause();
  // Drawing comes back as after any panel, unless another panel still covers the level.
  if (UIControl* ui = uiControl_.get(); ui && !drawingWasPaused_) ui->ResumeDrawLine();
}

void PauseMenu::Restart() {
  unpause();
  if (UIControl* ui = uiControl_.get()) ui->Reset();
}

void PauseMenu::LevelSelection() {
  unpause();
  if (UIControl* ui = uiControl_.get()) ui->SellectLevelInSetting();
}

void PauseMenu::Home() {
  unpause();
  if (UIControl* ui = uiControl_.get()) ui->GoHome();
}

void PauseMenu::onDestroy() {
  // The next scene must not start with the clock stopped.
  if (paused_) engine().time().timeScale = 1;
  paused_ = false;
}

INK_COMPONENT(PauseMenu, "PauseMenu") {
  t.field("panel", &PauseMenu::panel);
  t.op("Pause", &PauseMenu::Pause);
  t.op("Resume", &PauseMenu::Resume);
  t.op("Restart", &PauseMenu::Restart);
  t.op("LevelSelection", &PauseMenu::LevelSelection);
  t.op("Home", &PauseMenu::Home);
}

}  // namespace inkfall
