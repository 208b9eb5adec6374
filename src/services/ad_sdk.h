// The ad-mediation SDK as the game sees it: initialise with a key, then per format load an ad
// for an ad unit, ask whether it is ready, show it, and hear about it through events. Every
// event is raised on the main thread. The local ad network (local_ads.h) implements it; tests
// use fakes that raise the events themselves.
#pragma once

#include <string>

#include "services/callbacks.h"

namespace inkfall {

struct AdInfo {
  std::string adUnitIdentifier;
  std::string networkName;
  double revenue = 0;  // US dollars, for revenue-paid events
};

struct AdError {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string label;
  int amount = 0;
};

class AdSdk {
 public:
  using Unit = const std::string&;
  struct InterstitialEvents {
    Event<Unit, const AdInfo&> loaded;
    Event<Unit, const AdError&> loadFailed;
    Event<Unit, const AdInfo&> displayed;
    Event<Unit, const AdInfo&> clicked;
    Event<Unit, const AdInfo&> revenuePaid;
    Event<Unit, const AdInfo&> hidden;
    Event<Unit, const AdError&, const AdInfo&> displayFailed;
  };
  struct RewardedEvents {
    Event<Unit, const AdInfo&> loaded;
    Event<Unit, const AdError&> loadFailed;
    Event<Unit, const AdInfo&> displayed;
    Event<Unit, const AdInfo&> clicked;
    Event<Unit, const AdInfo&> revenuePaid;
    Event<Unit, const AdInfo&> hidden;
    Event<Unit, const AdError&, const AdInfo&> displayFailed;
    Event<Unit, const AdReward&, const AdInfo&> rewardReceived;
  };

  virtual ~AdSdk() = default;

  Event<> sdkInitialized;  // raised once initialisation has finished
  InterstitialEvents interstitial;
  RewardedEvents rewarded;

  // The key is a secret of the build: implementations never log or show it.
  virtual void setSdkKey(const std::string& key) = 0;
  virtual void initializeSdk() = 0;
  virtual bool isInitialized() const = 0;

  virtual void loadInterstitial(const std::string& adUnitId) = 0;
  virtual bool isInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void showInterstitial(const std::string& adUnitId) = 0;

  virtual void loadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool isRewardedAdReady(const std::string& adUnitId) const = 0;
  virtual void showRewardedAd(const std::string& adUnitId) = 0;
};

}  // namespace inkfall
