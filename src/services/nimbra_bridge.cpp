/*
 * Keeps one bridge component alive across scenes and passes gameplay calls on to the analytics and
 * promotion components, the preferences and the URI opener. The first bridge to wake registers
 * itself for its engine, and later copies remove themselves. The two components are held through
 * handles that are looked up on each call, so a missing one makes the call do nothing or return an
 * empty result.
 */
#include "services/nimbra_bridge.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/store/prefs.h"
#include "save/keys.h"
#include "services/analytics_manager.h"
#include "services/live_bridge.h"
#include "services/settings.h"

namespace inkfall {

NimbraBridge* NimbraBridge::instance(ink::Engine& engine) {
  return LiveBridge<NimbraBridge>::of(engine);
}

void NimbraBridge::awake() {
  NimbraBridge* live = instance(engine());
  if (live && live != this) {
    // A later scene holds a copy of the bridge: the first one stays, this one goes.
    scene().destroy(&gameObject());
    // Leaves before registering, so the copy neither replaces the live bridge nor reads the store
    // address.
    return;
  }
  LiveBridge<NimbraBridge>::set(engine(), this);
  // Without this the bridge would go away with the scene that holds it.
  engine().dontDestroyOnLoad(&gameObject());
  url = ink::Settings::of(engine()).storeUri;
}

void NimbraBridge::start() {
  // A copy that awake has marked for destruction may still be started, and it must not touch
  // engine-wide settings.
  if (gameObject().destroyed() || instance(engine()) != this) return;
  engine().time().targetFrameRate = 60;
}

void NimbraBridge::onDestroy() { LiveBridge<NimbraBridge>::clear(engine(), this); }

void NimbraBridge::LogEvent(const std::string& eventName) {
  if (AnalyticsManager* a = analytics.get())
    a->LogGameEvent(eventName);
  else
    ink::Log::warning("services bridge: no analytics component; event \"" + eventName +
                      "\" dropped");
}

std::string NimbraBridge::GetConfig(const std::string& cfgName) const {
  AnalyticsManager* a = analytics.get();
  // An empty string stands for a missing analytics component, so callers need no separate check
  // for one.
  return a ? a->GetConfigData(cfgName) : std::string();
}

void NimbraBridge::SetupCrossPromotion(const std::string& clickUrl, const std::string& imageUrl,
                                       ink::Vec2 size, CrossPromotionPosition position) {
  if (PromotionManager* p = promo.get()) p->SetupCrossPromotion(clickUrl, imageUrl, size, position);
}

void NimbraBridge::ShowPromotion() {
  if (PromotionManager* p = promo.get()) p->ShowPromotion();
}

void NimbraBridge::HidePromotion() {
  if (PromotionManager* p = promo.get()) p->HidePromotion();
}

// The default of 1 means ads stay enabled until something stores another value.
int NimbraBridge::CanShowAd() const { return engine().prefs().getInt(keys::kCanShowAd, 1); }

void NimbraBridge::setCanShowAd(int value) { engine().prefs().setInt(keys::kCanShowAd, value); }

float NimbraBridge::TimeShowAds() const {
  return engine().prefs().getFloat(keys::kTimeShowAds, 45.f);
}

void NimbraBridge::setTimeShowAds(float seconds) {
  engine().prefs().setFloat(keys::kTimeShowAds, seconds);
}

void NimbraBridge::openStorePage() {
  // The opener is a callable that may be unset, and calling an empty std::function would throw.
  if (!engine().uriOpener) {
    ink::Log::warning("services bridge: no URI opener; cannot open the store page");
    return;
  }
  engine().uriOpener(url);
}

INK_COMPONENT(NimbraBridge, "NimbraBridge") {
  // Binds the names that scene data uses to the setters and operations. Renaming a string here
  // would break the scenes that refer to it.
  t.property("analytics", &NimbraBridge::setAnalytics);
  t.property("promo", &NimbraBridge::setPromo);
  t.op("RateGame", &NimbraBridge::RateGame);
  t.op("Rate", &NimbraBridge::Rate);
  t.op("ShareGame", &NimbraBridge::ShareGame);
  t.op("ShowPromotion", &NimbraBridge::ShowPromotion);
  t.op("HidePromotion", &NimbraBridge::HidePromotion);
}

}  // namespace inkfall
