// The two bridge objects of the start scene, built in code (tests, and any start-up that builds
// its scene in code). A scene file says the same thing:
//   {"name": "NimbraBridge", "components": [
//      {"type": "NimbraBridge", "analytics": "NimbraBridge", "promo": "NimbraBridge"},
//      "AnalyticsManager", "PromotionManager"]},
//   {"name": "ApplovinBridge", "components": [
//      {"type": "ApplovinBridge", "adsApplovin": "ApplovinBridge"}, "AdsApplovinManager"]}
// The managers sit on their bridge's object so that a second copy of a bridge, which destroys
// its own object, takes its managers with it.
#pragma once

#include "platform/core/scene.h"

namespace inkfall {

struct ServiceObjects {
  ink::GameObject* nimbra = nullptr;
  ink::GameObject* applovin = nullptr;
};

ServiceObjects createServiceObjects(ink::Scene& scene);

}  // namespace inkfall
