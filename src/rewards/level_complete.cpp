#include "rewards/level_complete.h"

#include <string>

#include "drawing/drawing_controller.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "play/ui_control.h"
#include "save/keys.h"
#include "save/progress.h"
#include "services/applovin_bridge.h"
#include "services/callbacks.h"
#include "services/nimbra_bridge.h"

namespace inkfall {

namespace {

void hide(const ink::Handle<ink::GameObject>& object) {
  if (object) object->setActive(false);
}

}  // namespace

void LevelComplete::start() {
  // The completion pass: start runs once, in the frame after the panel is first shown, however
  // often the win sequence shows it again.
  ink::GameObject* parent = gameObject().parent();
  ink::GameObject* root = parent ? parent->parent() : nullptr;
  level = root ? levels::levelFromName(root->name) : 0;
  if (level == 0)
    ink::Log::error("LevelComplete on \"" + gameObject().name +
                    "\": the level root (two up) must be named with the three-digit level number");

  drawLine = DrawingController::of(scene());
  uiControl = scene().findComponent<UIControl>("MainUI");
  if (!drawLine) ink::Log::error("LevelComplete: no drawing controller on an object \"Draw Line\"");
  if (!uiControl) ink::Log::error("LevelComplete: no UIControl on an object \"MainUI\"");

  // The whole win (unlock value, coins and star record, rating counter) is written in one
  // transaction before anything shows it, so a crash can neither tear it nor pay it twice.
  const CoinPay pay = Progress(engine().prefs()).payWin(level, stars());

  ShowCountLine();
  ShowStar();
  showCoinPaid(pay);
  LoadClaimPen();
  if (tempCoin <= 0) disableX2();  // nothing to double
}

int LevelComplete::stars() const { return uiControl ? uiControl->countStar : 0; }

void LevelComplete::ShowCountLine() {
  if (!countLine) return;
  const int strokes = drawLine ? drawLine->strokesFinished() : 0;
  countLine->setText("Line: " + std::to_string(strokes));
}

void LevelComplete::ShowStar() {
  const int s = stars();
  if (s <= 2) hide(star3);
  if (s <= 1) hide(star2);
  if (s <= 0) hide(star1);
}

void LevelComplete::ShowCoin() {
  showCoinPaid(Progress(engine().prefs()).payCoins(level, stars()));
}

void LevelComplete::showCoinPaid(const CoinPay& pay) {
  switch (pay.outcome) {
    case CoinPay::Outcome::NoStars:
      if (showCoin) showCoin->setText("+0");
      tempCoin = 0;
      break;
    case CoinPay::Outcome::NoLevel:  // the label keeps its scene text
      break;
    case CoinPay::Outcome::NotBeaten:
      // Not better than before: nothing paid, and tempCoin keeps its scene value.
      if (showCoin) showCoin->setText("+0");
      break;
    case CoinPay::Outcome::Paid:
      if (showCoin) showCoin->setText("+" + std::to_string(pay.coins));
      tempCoin = pay.coins;
      break;
  }
}

void LevelComplete::LoadClaimPen() {
  const Progress progress(engine().prefs());
  ink::Log::info("ClaimPen " + std::to_string(progress.claimPenCounter()));
  // Pen 0 is the starting pen and has no meter: entry n − 1 is pen n.
  const int next = progress.nextPenToWin(int(pen.size()));
  if (next == 0) return;
  if (const auto& meter = pen[size_t(next) - 1]) meter->setActive(true);
}

void LevelComplete::WatchVideoX2Coin() {
  if (x2Paid_) return;  // one doubling per win
  if (!NimbraBridge::instance(engine())) {
    // Without the services (a level started on its own) the doubling is paid at once.
    x2Completed();
    return;
  }
  ApplovinBridge* ads = ApplovinBridge::instance(engine());
  if (!ads) {
    ink::Log::warning("LevelComplete: services bridge without an ad bridge; no x2 reward");
    return;
  }
  // Paid only when the ad closes after its reward was earned; an ad not ready or closed early
  // pays nothing and the button stays. The level may be gone by the time the ad closes.
  ink::Handle<LevelComplete> self(this);
  ads->ShowRewarAdsApplovin(CallbackList([self] {
                              if (LevelComplete* lc = self.get()) lc->x2Completed();
                            }),
                            nullptr);
}

void LevelComplete::x2Completed() {
  if (x2Paid_) return;
  x2Paid_ = true;
  // The first half was paid by the coin reward: the label shows both together.
  if (showCoin) showCoin->setText("+" + std::to_string(2 * tempCoin));
  Progress(engine().prefs()).payDouble(tempCoin);
  disableX2();
}

void LevelComplete::disableX2() {
  if (x2Button) x2Button->interactable = false;
}

INK_COMPONENT(LevelComplete, "LevelComplete") {
  t.field("countLine", &LevelComplete::countLine);
  t.field("star1", &LevelComplete::star1);
  t.field("star2", &LevelComplete::star2);
  t.field("star3", &LevelComplete::star3);
  t.field("showCoin", &LevelComplete::showCoin);
  t.field("tempCoin", &LevelComplete::tempCoin);
  t.field("pen", &LevelComplete::pen);
  t.field("level", &LevelComplete::level);
  t.field("x2Button", &LevelComplete::x2Button);
  t.op("ShowCountLine", &LevelComplete::ShowCountLine);
  t.op("ShowStar", &LevelComplete::ShowStar);
  t.op("ShowCoin", &LevelComplete::ShowCoin);
  t.op("LoadClaimPen", &LevelComplete::LoadClaimPen);
  t.op("WatchVideoX2Coin", &LevelComplete::WatchVideoX2Coin);
}

}  // namespace inkfall
