#include "play/ui_control.h"

#include <string>

#include "drawing/drawing_controller.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/store/prefs.h"
#include "play/level_files.h"
#include "play/countdown_gc.h"
#include "play/vehicle.h"
#include "save/keys.h"
#include "save/progress.h"
#include "services/applovin_bridge.h"
#include "services/nimbra_bridge.h"

namespace inkfall {

namespace {

constexpr double kResumeDrawDelay = 0.1;  // seconds from a panel closing to drawing again
constexpr double kResetDelay = 0.26;      // seconds from the restart press to the reload

void setText(const ink::Handle<ink::Text>& label, const std::string& text) {
  if (label) label->setText(text);
}

void hide(const ink::Handle<ink::GameObject>& object) {
  if (object) object->setActive(false);
}

}  // namespace

int UIControl::allowance(size_t index) const {
  return index < setupStar.size() ? setupStar[index] : 0;
}

void UIControl::start() {
  ink::GameObject* root = gameObject().parent();
  level = root ? levels::levelFromName(root->name) : 0;
  if (level == 0)
    ink::Log::error("UIControl on \"" + gameObject().name +
                    "\": the level root's name must begin with the three-digit level number");
  if (setupStar.size() != 3)
    ink::Log::error("UIControl on \"" + gameObject().name + "\": setupStar needs 3 entries, has " +
                    std::to_string(setupStar.size()) + " (missing ones count as 0)");

  countStar = 3;
  setText(showDuocVe, std::to_string(allowance(2)));
  setText(countLine, std::to_string(tempCount));

  if (ink::GameObject* left = scene().find("CarLeft")) car = left;
  if (ink::GameObject* right = scene().find("CarRight")) car = right;

  if (ink::GameObject* h = scene().find("Hint")) {
    hint = h;
    h->setActive(false);
  }

  hide(inkNote);
  inkNoteLeft_ = 0;

  SetPenLoad();
  CollectPlayerInformation();
  timeLine = engine().time().clock;

  drawLine_ = DrawingController::of(scene());
  winController_ = winControllerOf(&gameObject());
}

void UIControl::update() {
  CountLine();
  ShowStar();
  handPrompt();
  if (inkNoteLeft_ > 0) {
    // Real time: the note goes even while a panel has the game clock stopped.
    inkNoteLeft_ -= engine().time().unscaledFrameTime;
    if (inkNoteLeft_ <= 0) hide(inkNote);
  }
}

void UIControl::ShowInkNote() {
  if (!inkNote) return;
  inkNote->setActive(true);
  inkNoteLeft_ = inkNoteSeconds;
}

void UIControl::CountLine() {
  const int a = allowance(2), b = allowance(1), c = allowance(0);
  const int n = tempCount;
  // Each band is left only when the count equals its next threshold exactly; the count rises
  // by one stroke at a time, so the rating passes every band for at least one frame.
  if (countStar == 3) {
    if (n == a + 1) {
      countStar = 2;
      setText(showDuocVe, std::to_string(a + b + 1));
    } else {
      setText(countLine, std::to_string(n));
      return;
    }
  }
  if (countStar == 2) {
    if (n - a - b == 2) {
      countStar = 1;
      setText(showDuocVe, std::to_string(a + b + c + 2));
    } else {
      setText(countLine, std::to_string(n));
      return;
    }
  }
  if (countStar == 1 && n - a - b - c == 3) {
    countStar = 0;
    setText(showDuocVe, "");
  }
  setText(countLine, std::to_string(n));
}

void UIControl::ShowStar() {
  if (countStar == 2) hide(star3);
  if (countStar == 1) hide(star2);
  if (countStar == 0) hide(star1);
}

bool UIControl::promptOutOfPlace() const {
  if (const DrawingController* d = drawLine_.get()) {
    if (!d->enabled()) return true;  // won: the win controllers switch drawing off
    if (d->drawing()) return true;
  }
  const CountdownGC* gc = winController_.get();
  return gc && gc->counting();
}

void UIControl::handPrompt() {
  double now = engine().time().clock;
  if (promptOutOfPlace()) {
    // Hidden now, and its idle wait starts again once the player is idle again.
    hide(hand);
    timeLine = now;
    return;
  }
  if (now > timeLine + rate && !showed) {
    timeLine = now;
    if (hand) hand->setActive(true);
  }
}

void UIControl::SetPenLoad() { Progress(engine().prefs()).recordNextPenToClaim(); }

void UIControl::ShowLevelNumber() {
  if (level > levels::kLevelCount) return;
  ink::GameObject* label = scene().find("ShowLevelNumber");
  ink::Text* text = label ? label->getComponent<ink::Text>() : nullptr;
  if (text) text->setText("Level " + std::to_string(levels::levelInMode(level)));
}

void UIControl::CollectPlayerInformation() {
  const int mode = levels::modeOf(level);
  const int inMode = mode ? levels::levelInMode(level) : 0;
  if (NimbraBridge* bridge = NimbraBridge::instance(engine()))
    bridge->LogEvent("Playing_mode_" + std::to_string(mode) + "_level_" + std::to_string(inMode));
}

void UIControl::PauseDrawLine() { stopDrawLine = true; }

void UIControl::ResumeDrawLine() {
  // Each call waits on its own: a pause pressed in between does not cancel the resume.
  after(kResumeDrawDelay, [this] { stopDrawLine = false; });
}

void UIControl::requestInterstitial() {
  // Without the services (a level started on its own) no ad is asked for. Whether one shows is
  // the ad bridge's pacing; the scene change has been asked for already and goes ahead anyway.
  if (!NimbraBridge::instance(engine())) return;
  if (ApplovinBridge* ads = ApplovinBridge::instance(engine()))
    ads->ShowInterAdsApplovin(nullptr);
  else
    ink::Log::warning("UIControl: services bridge without an ad bridge; no interstitial");
}

void UIControl::Reset() {
  // The play scene reloads the level still stored under "load_level": this level again.
  after(kResetDelay, [this] { engine().loadScene(engine().activeBuildIndex()); });
  requestInterstitial();
}

void UIControl::GoHome() { engine().loadScene("Home"); }

void UIControl::loadSelectionScene() {
  std::string selection = levels::selectionScene(levels::modeOf(level));
  if (!selection.empty()) engine().loadScene(selection);
}

void UIControl::SellectLevelInLevelComplete() {
  loadSelectionScene();
  requestInterstitial();
}

void UIControl::SellectLevelInSetting() { loadSelectionScene(); }

void UIControl::NextScene() {
  const int mode = levels::modeOf(level);
  if (mode != 0 && level >= 1) {
    if (level == levels::modeLastLevel(mode) || !levelFileExists(engine(), level + 1)) {
      // The end of a mode leads back to its level selection, never into the next mode; so does
      // the last level written so far.
      engine().loadScene(levels::selectionScene(mode));
    } else {
      engine().prefs().setInt(keys::kLoadLevel, level + 1);
      engine().loadScene(levels::kPlayScene);
    }
  }
  requestInterstitial();
}

void UIControl::SceneInPage() {
  if (level < 1 || level > levels::kLevelCount) return;
  engine().prefs().setInt(keys::kPageNumber, levels::pageOf(levels::levelInMode(level)));
}

void UIControl::revealHint() {
  if (hint) hint->setActive(true);
  hide(hand);
}

void UIControl::ShowHint() {
  if (!hint) {
    // Nothing to reveal: no ad is asked for, and the hand prompt goes on as before.
    ink::Log::warning("UIControl: this level has no \"Hint\"; the hint button does nothing");
    return;
  }
  if (NimbraBridge::instance(engine())) {
    // Revealed only once the rewarded ad has been watched to its reward. The hand prompt is not
    // switched off for good on this path, so it comes back on its period.
    ink::Handle<UIControl> self(this);
    CallbackList onCompleted([self] {
      if (UIControl* ui = self.get()) ui->revealHint();
    });
    if (ApplovinBridge* ads = ApplovinBridge::instance(engine()))
      ads->ShowRewarAdsApplovin(std::move(onCompleted), nullptr);
    else
      ink::Log::warning("UIControl: services bridge without an ad bridge; no rewarded ad");
    NimbraBridge::instance(engine())->LogEvent("show_hint");
    return;
  }
  revealHint();
  showed = true;
}

void UIControl::HideMiniCamera() {
  if (NimbraBridge* bridge = NimbraBridge::instance(engine())) bridge->LogEvent("hide_mini_camera");
}

void UIControl::MoveLeft() { moveLeft = true; }
void UIControl::MoveRight() { moveRight = true; }

void UIControl::NotMove() {
  moveLeft = false;
  moveRight = false;
  ink::GameObject* vehicle = car.get();
  if (!vehicle) return;
  for (auto& c : vehicle->components())
    if (auto* v = dynamic_cast<Vehicle*>(c.get())) v->restartIdle(engine().time().clock);
}

INK_COMPONENT(UIControl, "UIControl") {
  t.field("setupStar", &UIControl::setupStar);
  t.field("countStar", &UIControl::countStar);
  t.field("tempCount", &UIControl::tempCount);
  t.field("star1", &UIControl::star1);
  t.field("star2", &UIControl::star2);
  t.field("star3", &UIControl::star3);
  t.field("countLine", &UIControl::countLine);
  t.field("showDuocVe", &UIControl::showDuocVe);
  t.field("stopDrawLine", &UIControl::stopDrawLine);
  t.field("moveLeft", &UIControl::moveLeft);
  t.field("moveRight", &UIControl::moveRight);
  t.field("car", &UIControl::car);
  t.field("drawingAudio", &UIControl::drawingAudio);
  t.field("hint", &UIControl::hint);
  t.field("blockUI", &UIControl::blockUI);
  t.field("level", &UIControl::level);
  t.field("miniCamera", &UIControl::miniCamera);
  t.field("timeLine", &UIControl::timeLine);
  t.field("rate", &UIControl::rate);
  t.field("hand", &UIControl::hand);
  t.field("showed", &UIControl::showed);
  t.field("inkNote", &UIControl::inkNote);
  t.field("inkNoteSeconds", &UIControl::inkNoteSeconds);
  t.op("CountLine", &UIControl::CountLine);
  t.op("ShowStar", &UIControl::ShowStar);
  t.op("SetPenLoad", &UIControl::SetPenLoad);
  t.op("ShowInkNote", &UIControl::ShowInkNote);
  t.op("ShowLevelNumber", &UIControl::ShowLevelNumber);
  t.op("CollectPlayerInformation", &UIControl::CollectPlayerInformation);
  t.op("PauseDrawLine", &UIControl::PauseDrawLine);
  t.op("ResumeDrawLine", &UIControl::ResumeDrawLine);
  t.op("Reset", &UIControl::Reset);
  t.op("GoHome", &UIControl::GoHome);
  t.op("SellectLevelInLevelComplete", &UIControl::SellectLevelInLevelComplete);
  t.op("SellectLevelInSetting", &UIControl::SellectLevelInSetting);
  t.op("NextScene", &UIControl::NextScene);
  t.op("SceneInPage", &UIControl::SceneInPage);
  t.op("ShowHint", &UIControl::ShowHint);
  t.op("HideMiniCamera", &UIControl::HideMiniCamera);
  t.op("MoveLeft", &UIControl::MoveLeft);
  t.op("MoveRight", &UIControl::MoveRight);
  t.op("NotMove", &UIControl::NotMove);
}

}  // namespace inkfall
