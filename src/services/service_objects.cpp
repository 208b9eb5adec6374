/*
 * Builds the two bridge objects of the start scene, links each bridge to the managers added beside
 * it, and returns raw pointers to both objects.
 */
#include "services/service_objects.h"

#include "services/ads_applovin_manager.h"
#include "services/analytics_manager.h"
#include "services/applovin_bridge.h"
#include "services/nimbra_bridge.h"
#include "services/promotion_manager.h"

namespace inkfall {

ServiceObjects createServiceObjects(ink::Scene& scene) {
  ServiceObjects out;
  out.nimbra = scene.createObject("NimbraBridge");
  auto* bridge = out.nimbra->addComponent<NimbraBridge>();
  auto* analytics = out.nimbra->addComponent<AnalyticsManager>();
  auto* promo = out.nimbra->addComponent<PromotionManager>();
  // The managers have to be added before this point, because the handles are made from the
  // pointers addComponent returned.
  bridge->setAnalytics(ink::Handle<AnalyticsManager>(analytics));
  bridge->setPromo(ink::Handle<PromotionManager>(promo));

  out.applovin = scene.createObject("ApplovinBridge");
  auto* ads = out.applovin->addComponent<ApplovinBridge>();
  auto* manager = out.applovin->addComponent<AdsApplovinManager>();
  ads->setAdsApplovin(ink::Handle<AdsApplovinManager>(manager));
  return out;
}

}  // namespace inkfall
