// The services bridge: the game's one doorway to the outside services. One live bridge per
// engine for the whole run (NimbraBridge::instance(engine)); gameplay code calls only this
// class, and first checks that the engine's bridge is present (otherwise it skips the call and
// takes its own fallback). Two engines in one process (tests) each see only their own bridge.
#pragma once

#include <string>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "services/promotion_manager.h"

namespace inkfall {

class AnalyticsManager;

class NimbraBridge : public ink::Component {
 public:
  // The engine's live bridge; null until its first bridge wakes (and again once it is gone).
  static NimbraBridge* instance(ink::Engine& engine);

  void LogEvent(const std::string& eventName);
  std::string GetConfig(const std::string& cfgName) const;
  void RateGame() { openStorePage(); }
  void Rate() { openStorePage(); }
  void ShareGame() {}
  void SetupCrossPromotion(const std::string& clickUrl, const std::string& imageUrl, ink::Vec2 size,
                           CrossPromotionPosition position);
  void ShowPromotion();
  void HidePromotion();

  // Persisted ad-enable flag ("CanShowAd", 1 when absent): interstitials show only while 1.
  int CanShowAd() const;
  void setCanShowAd(int value);
  // Remotely configured minimum interval between interstitials ("TimeShowAds", 45 s when
  // absent). The pacing rule reads the ad bridge's own copy.
  float TimeShowAds() const;
  void setTimeShowAds(float seconds);

  // Scene-set references.
  void setAnalytics(ink::Handle<AnalyticsManager> a) { analytics = a; }
  void setPromo(ink::Handle<PromotionManager> p) { promo = p; }
  AnalyticsManager* analyticsManager() const { return analytics.get(); }
  PromotionManager* promotionManager() const { return promo.get(); }
  const std::string& storeUrl() const { return url; }

  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  void openStorePage();

  std::string url;  // the store page, from the build settings
  ink::Handle<AnalyticsManager> analytics;
  ink::Handle<PromotionManager> promo;
};

}  // namespace inkfall
