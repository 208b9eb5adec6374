// The ad bridge: the one per engine that gameplay code asks for ads
// (ApplovinBridge::instance(engine)). It adds the pacing rule for interstitials (two persisted
// enable flags and a minimum interval) and passes rewarded requests through unchanged. Callers
// first check that the engine has a services bridge (NimbraBridge::instance(engine)).
#pragma once

#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "services/callbacks.h"

namespace inkfall {

class AdsApplovinManager;

class ApplovinBridge : public ink::Component {
 public:
  // The engine's live ad bridge; null until its first one wakes (and again once it is gone).
  static ApplovinBridge* instance(ink::Engine& engine);

  // Shows an interstitial if the pacing rule allows and one is ready; true if the show
  // started. onClose runs when that interstitial closes.
  bool ShowInterAdsApplovin(CallbackList onClose);
  // Shows a rewarded ad if one is ready (no pacing); true if the show started. Exactly one of
  // the two runs when the ad is over: onCompleted if the reward was earned, else onFailed.
  bool ShowRewarAdsApplovin(CallbackList onCompleted, CallbackList onFailed);

  // Persisted enable flag ("Applovin_CanShowAd", 1 when absent).
  int CanShowAd() const;
  void setCanShowAd(int value);
  // Persisted minimum interval between interstitials ("Applovin_TimeShowAds", 45 s when absent).
  float TimeShowAds() const;
  void setTimeShowAds(float seconds);

  void setAdsApplovin(ink::Handle<AdsApplovinManager> m) { adsApplovin = m; }
  AdsApplovinManager* manager() const { return adsApplovin.get(); }
  // Game-clock time of the last interstitial shown this run (0 before any).
  float lastShownAt() const { return lastTimeShowAd; }

  void awake() override;
  void onDestroy() override;

 private:
  ink::Handle<AdsApplovinManager> adsApplovin;
  float lastTimeShowAd = 0;
};

}  // namespace inkfall
