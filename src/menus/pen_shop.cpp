#include "menus/pen_shop.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/store/prefs.h"
#include "save/progress.h"

namespace inkfall {

namespace {

void show(const ink::Handle<ink::GameObject>& object, bool visible) {
  if (object) object->setActive(visible);
}

// The whole label as a decimal integer; nullopt for anything else ("3000 coins", "").
std::optional<int> wholeNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace

// ------------------------------------------------------------------ PenShop

void PenShop::start() {
  layOutPages("pages");
  if (coin) coin->setText("3000");
}

void PenShop::update() {
  ChangePage();
  ShowPenStatus();
  ShowCoinUnlock();
  ShowUnlockNote();
  hideFarPages();
  shakeUnlock();
}

void PenShop::RefusedUnlock() {
  if (!unlockPen || !unlockPen->activeInHierarchy()) return;
  shakeLeft_ = kShakeSeconds;
  if (refusedSound) refusedSound->Play();
}

void PenShop::shakeUnlock() {
  if (shakeLeft_ <= 0 || !unlockPen) return;
  // Side to side, 9 times a second, 7 reference pixels at first and dying away.
  shakeLeft_ = std::max(0.f, shakeLeft_ - engine().time().frameTime);
  const float t = kShakeSeconds - shakeLeft_;
  const float dx = 7 * std::sin(t * 2 * ink::kPi * 9) * (shakeLeft_ / kShakeSeconds);
  unlockPen->transform().setLocalPosition({dx, 0, 0});
}

void PenShop::hideFarPages() {
  // Pages sit a ninth of the scroll range (470 reference pixels) apart: the centred page and
  // two either side can be in view, on the widest windows too. The rest show nothing and are
  // not drawn. Every page has started (its captions are written) before the first update.
  constexpr float kSeen = 2.5f;  // in page distances from the scroll value
  if (!scrollbar) return;
  const float v = scrollbar->value();
  for (size_t i = 0; i < pos.size(); ++i)
    if (ink::GameObject* page = gameObject().child(i))
      page->setActive(std::abs(v - pos[i]) < distance * kSeen);
}

void PenShop::ChangePage() {
  stepPages();
  // The shop's pages also grow and shrink while the finger drags them: the page under the
  // drag value is the one that will be chosen.
  if (!engine().input().pointerHeld()) return;
  const int chosen = pager::windowAt(pos, distance, scrollbarPos);
  if (chosen < 0) return;
  for (size_t i = 0; i < gameObject().childCount(); ++i)
    pager::easeScale(gameObject().child(i),
                     int(i) == chosen ? pager::kCentredScale : pager::kSideScale, pager::kSnapEase);
}

void PenShop::ShowPenStatus() {
  const Progress progress(engine().prefs());
  const bool owned = progress.ownsPen(penNumber);
  const bool inUse = progress.selectedPen() == penNumber;
  show(unlockPen, !owned);
  show(selectPen, owned && !inUse);
  show(selectedPen, owned && inUse);
}

void PenShop::ShowCoinUnlock() {
  if (coin) coin->setText(std::to_string(penPrice(penNumber)));
}

void PenShop::ShowUnlockNote() {
  if (!unlockPen || !unlockPen->activeSelf()) return;
  const std::optional<int> price = coin ? wholeNumber(coin->text) : std::nullopt;
  const int missing = price ? *price - Progress(engine().prefs()).coins() : 0;
  if (auto* button = unlockPen->getComponent<ink::Button>()) button->interactable = missing <= 0;
  if (!note) return;
  if (engine().time().clock < failureUntil_) return;  // the failure stays in view a while
  if (missing <= 0)
    note->setText("");
  else
    note->setText(std::to_string(missing) +
                  (missing == 1 ? " more coin needed" : " more coins needed"));
}

void PenShop::SelectPen() {
  Progress(engine().prefs()).selectPen(penNumber);
  show(unlockPen, false);
  show(selectPen, false);
  show(selectedPen, true);
}

void PenShop::UnlockPen() {
  const std::optional<int> price = coin ? wholeNumber(coin->text) : std::nullopt;
  if (!price) {
    ink::Log::error("PenShop: the price label reads \"" + (coin ? coin->text : std::string()) +
                    "\", not a number of coins; nothing bought");
    return;
  }
  switch (Progress(engine().prefs()).buyPen(penNumber, *price)) {
    case PenPurchase::Bought:
      show(unlockPen, false);
      show(selectPen, true);
      show(selectedPen, false);
      if (boughtSound) boughtSound->Play();
      break;
    case PenPurchase::NotSaved:
      ink::Log::warning("PenShop: pen " + std::to_string(penNumber) +
                        " not bought: the save file could not be written");
      failureUntil_ = engine().time().clock + kFailureNoteSeconds;
      if (note) note->setText("Could not save. No coins spent, try again");
      break;
    case PenPurchase::TooFewCoins:
    case PenPurchase::Owned:
      break;
  }
}

INK_COMPONENT(PenShop, "PenShop") {
  describePager(t);
  t.field("penNumber", &PenShop::penNumber);
  t.field("unlockPen", &PenShop::unlockPen);
  t.field("selectedPen", &PenShop::selectedPen);
  t.field("selectPen", &PenShop::selectPen);
  t.field("coin", &PenShop::coin);
  t.field("note", &PenShop::note);
  t.field("boughtSound", &PenShop::boughtSound);
  t.field("refusedSound", &PenShop::refusedSound);
  t.op("ChangePage", &PenShop::ChangePage);
  t.op("ShowPenStatus", &PenShop::ShowPenStatus);
  t.op("ShowCoinUnlock", &PenShop::ShowCoinUnlock);
  t.op("ShowUnlockNote", &PenShop::ShowUnlockNote);
  t.op("SelectPen", &PenShop::SelectPen);
  t.op("UnlockPen", &PenShop::UnlockPen);
  t.op("RefusedUnlock", &PenShop::RefusedUnlock);
}

// ------------------------------------------------------------------ PenBadge

void PenBadge::update() {
  const Progress progress(engine().prefs());
  const bool owned = progress.ownsPen(pen);
  show(priceRow, !owned);
  if (price) price->setText(std::to_string(penPrice(pen)));
  if (status) {
    status->gameObject().setActive(owned);
    status->setText(progress.selectedPen() == pen ? "Selected" : "Owned");
  }
}

INK_COMPONENT(PenBadge, "PenBadge") {
  t.field("pen", &PenBadge::pen);
  t.field("priceRow", &PenBadge::priceRow);
  t.field("price", &PenBadge::price);
  t.field("status", &PenBadge::status);
}

}  // namespace inkfall
