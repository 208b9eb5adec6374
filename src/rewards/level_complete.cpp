#include "rewards/level_complete.h"

#include <string>

#include "drawing/draw_line.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/store/prefs.h"
#include "play/ui_control.h"
#include "save/keys.h"
#include "services/applovin_bridge.h"
#include "services/callbacks.h"
#include "services/nimbra_bridge.h"

namespace inkfall {

namespace {

// What a star result is worth in coins over all the wins of one level.
int coinsWorth(int stars) {
  switch (stars) {
    case 1:
      return 50;
    case 2:
      return 100;
    case 3:
      return 200;
    default:
      return 0;
  }
}

template <class T>
T* componentOn(ink::Scene& scene, const char* objectName) {
  ink::GameObject* o = scene.find(objectName);
  return o ? o->getComponent<T>() : nullptr;
}

void hide(const ink::Handle<ink::GameObject>& object) {
  if (object) object->setActive(false);
}

}  // namespace

int coinReward(int stars, int record) {
  if (stars < 1 || stars <= record) return 0;
  return coinsWorth(stars) - coinsWorth(record < 0 ? 0 : record);
}

void LevelComplete::start() {
  // The completion pass: start runs once, in the frame after the panel is first shown, however
  // often the win sequence shows it again.
  ink::GameObject* parent = gameObject().parent();
  ink::GameObject* root = parent ? parent->parent() : nullptr;
  level = root ? levels::levelFromName(root->name) : 0;
  if (level == 0)
    ink::Log::error("LevelComplete on \"" + gameObject().name +
                    "\": the level root (two up) must be named with the three-digit level number");

  writeUnlock();

  drawLine = componentOn<DrawLine>(scene(), "Draw Line");
  uiControl = componentOn<UIControl>(scene(), "MainUI");
  if (!drawLine) ink::Log::error("LevelComplete: no DrawLine on an object \"Draw Line\"");
  if (!uiControl) ink::Log::error("LevelComplete: no UIControl on an object \"MainUI\"");

  ShowCountLine();
  ShowStar();
  ShowCoin();
  LoadClaimPen();
  if (tempCoin <= 0) disableX2();  // nothing to double

  ink::Prefs& prefs = engine().prefs();
  prefs.setInt(keys::kShowRate, prefs.getInt(keys::kShowRate, 0) + 1);
}

void LevelComplete::writeUnlock() {
  const int mode = levels::modeOf(level);
  if (level < 1 || mode == 0) return;
  // The last two levels of a mode open nothing: L + 2 would point past the mode.
  if (level > levels::modeLastLevel(mode) - 2) return;
  ink::Prefs& prefs = engine().prefs();
  const std::string key = levels::unlockKey(mode);
  const int value = level + 2;
  if (mode == 1 || mode == 2) {
    // Basic and collect wood only ever open further. (Writing only while the stored value is
    // below the level itself would leave the next level locked after winning the level the
    // value points at.)
    if (prefs.getInt(key, 0) < value) prefs.setInt(key, value);
  } else {
    // Water and space store the global number, which is above every level-in-mode (1–20), so
    // any value written opens the whole mode, even one lower than before.
    prefs.setInt(key, value);
  }
}

void LevelComplete::ShowCountLine() {
  if (!countLine) return;
  const int strokes = drawLine ? drawLine->countLine : 0;
  countLine->setText("Line: " + std::to_string(strokes));
}

void LevelComplete::ShowStar() {
  const int stars = uiControl ? uiControl->countStar : 0;
  if (stars <= 2) hide(star3);
  if (stars <= 1) hide(star2);
  if (stars <= 0) hide(star1);
}

void LevelComplete::ShowCoin() {
  const int stars = uiControl ? uiControl->countStar : 0;
  if (stars <= 0) {
    if (showCoin) showCoin->setText("+0");
    tempCoin = 0;
    return;
  }
  const int mode = levels::modeOf(level);
  if (level < 1 || mode == 0) return;  // no level: the label keeps its scene text
  ink::Prefs& prefs = engine().prefs();
  const std::string recordKey = keys::starRecord(mode, levels::levelInMode(level));
  const int record = prefs.getInt(recordKey, 0);
  if (stars <= record) {
    // Not better than before: nothing paid, and tempCoin keeps its scene value.
    if (showCoin) showCoin->setText("+0");
    return;
  }
  const int amount = coinReward(stars, record);
  if (showCoin) showCoin->setText("+" + std::to_string(amount));
  tempCoin = amount;
  prefs.setInt(keys::kCoin, prefs.getInt(keys::kCoin, 0) + amount);
  prefs.setInt(recordKey, stars);
}

void LevelComplete::LoadClaimPen() {
  ink::Prefs& prefs = engine().prefs();
  ink::Log::info("ClaimPen " + std::to_string(prefs.getInt(keys::kClaimPen, 0)));
  // Pen 0 is the starting pen and has no meter: entry n − 1 is pen n.
  for (size_t n = 1; n <= pen.size(); ++n) {
    if (prefs.getInt(keys::penOwned(int(n)), 0) != 0) continue;
    if (const auto& meter = pen[n - 1]) meter->setActive(true);
    return;
  }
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
  ink::Prefs& prefs = engine().prefs();
  prefs.setInt(keys::kCoin, prefs.getInt(keys::kCoin, 0) + tempCoin);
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
