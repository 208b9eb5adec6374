/*
 * Polls the ad services every frame and turns their answer into a spinner and a timed note.
 * adState sorts the services' condition into four states; update drives the spinner from it, while
 * pressed uses it to pick the note's text and starts the countdown that update runs down.
 */
#include "play/rewarded_button.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "services/ads_applovin_manager.h"
#include "services/applovin_bridge.h"
#include "services/nimbra_bridge.h"

namespace inkfall {

namespace {

const AdsApplovinManager* adManager(ink::Engine& engine) {
  // Null when either bridge or the manager is absent; adState reports all three cases as
  // NoServices.
  if (!NimbraBridge::instance(engine)) return nullptr;
  ApplovinBridge* ads = ApplovinBridge::instance(engine);
  return ads ? ads->manager() : nullptr;
}

}  // namespace

RewardedAdButton::AdState RewardedAdButton::adState(ink::Engine& engine) {
  const AdsApplovinManager* ads = adManager(engine);
  if (!ads) return AdState::NoServices;
  if (ads->isAvailableVideo()) return AdState::Ready;
  // A failed load is retried after a back-off; until one succeeds the count stays above 0.
  return ads->retryAttemptRewardCount() > 0 ? AdState::Failed : AdState::Loading;
}

void RewardedAdButton::start() {
  if (note) note->setActive(false);
  ink::Handle<RewardedAdButton> self(this);
  if (auto* button = gameObject().getComponent<ink::Button>())
    button->addClickListener([self] {
      if (RewardedAdButton* r = self.get()) r->pressed();
    });
  // Sets the spinner at once instead of leaving it as authored until the first update.
  update();
}

void RewardedAdButton::pressed() {
  // The listener runs after the button's own binding: an ad that started is on screen now.
  const AdsApplovinManager* ads = adManager(engine());
  if (!ads || ads->adShowing()) return;
  AdState state = adState(engine());
  if (state == AdState::Ready) return;
  if (noteText) noteText->setText(state == AdState::Failed ? kFailedText : kLoadingText);
  if (note) note->setActive(true);
  // Another press while the note is up starts the full time again.
  noteLeft_ = noteSeconds;
}

void RewardedAdButton::update() {
  AdState state = adState(engine());
  bool waiting = state == AdState::Loading || state == AdState::Failed;
  if (loading) loading->setActive(waiting);
  if (noteLeft_ > 0) {
    // Unscaled time lets the note run out even while the time scale is 0.
    noteLeft_ -= engine().time().unscaledFrameTime;
    if (noteLeft_ <= 0 && note) note->setActive(false);
  }
}

INK_COMPONENT(RewardedAdButton, "RewardedAdButton") {
  t.field("loading", &RewardedAdButton::loading);
  t.field("note", &RewardedAdButton::note);
  t.field("noteText", &RewardedAdButton::noteText);
  t.field("noteSeconds", &RewardedAdButton::noteSeconds);
}

}  // namespace inkfall
