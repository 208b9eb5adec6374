#include "services/applovin_bridge.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/store/prefs.h"
#include "save/keys.h"
#include "services/ads_applovin_manager.h"
#include "services/live_bridge.h"
#include "services/nimbra_bridge.h"

namespace inkfall {

ApplovinBridge* ApplovinBridge::instance(ink::Engine& engine) {
  return LiveBridge<ApplovinBridge>::of(engine);
}

void ApplovinBridge::awake() {
  ApplovinBridge* live = instance(engine());
  if (live && live != this) {
    scene().destroy(&gameObject());
    return;
  }
  LiveBridge<ApplovinBridge>::set(engine(), this);
  engine().dontDestroyOnLoad(&gameObject());
}

void ApplovinBridge::onDestroy() { LiveBridge<ApplovinBridge>::clear(engine(), this); }

int ApplovinBridge::CanShowAd() const {
  return engine().prefs().getInt(keys::kApplovinCanShowAd, 1);
}

void ApplovinBridge::setCanShowAd(int value) {
  engine().prefs().setInt(keys::kApplovinCanShowAd, value);
}

float ApplovinBridge::TimeShowAds() const {
  return engine().prefs().getFloat(keys::kApplovinTimeShowAds, 45.f);
}

void ApplovinBridge::setTimeShowAds(float seconds) {
  engine().prefs().setFloat(keys::kApplovinTimeShowAds, seconds);
}

bool ApplovinBridge::ShowInterAdsApplovin(CallbackList onClose) {
  // Tested in this order; the first that fails refuses the request, and a refused request
  // never reaches the manager (its callback is neither kept nor run).
  if (CanShowAd() != 1) return false;
  // The services bridge must be present: without it there is no second flag to read.
  NimbraBridge* services = NimbraBridge::instance(engine());
  if (!services || services->CanShowAd() != 1) return false;
  double now = engine().time().clock;
  // From the start of the previous shown interstitial; equality passes.
  if (now - double(lastTimeShowAd) < double(TimeShowAds())) return false;
  AdsApplovinManager* m = adsApplovin.get();
  if (!m) {
    ink::Log::warning("ad bridge: no ad manager");
    return false;
  }
  if (!m->ShowInterstitial(std::move(onClose))) return false;
  lastTimeShowAd = float(engine().time().clock);
  return true;
}

bool ApplovinBridge::ShowRewarAdsApplovin(CallbackList onCompleted, CallbackList onFailed) {
  AdsApplovinManager* m = adsApplovin.get();
  if (!m) {
    ink::Log::warning("ad bridge: no ad manager");
    return false;
  }
  return m->ShowReward(std::move(onCompleted), std::move(onFailed));
}

INK_COMPONENT(ApplovinBridge, "ApplovinBridge") {
  t.property("adsApplovin", &ApplovinBridge::setAdsApplovin);
}

}  // namespace inkfall
