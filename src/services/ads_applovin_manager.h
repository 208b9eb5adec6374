// Drives the ad-mediation SDK: initialises it, keeps one interstitial and one rewarded ad
// loaded, retries failed loads with an exponential back-off (2, 4, ... 64 s), shows an ad on
// request and turns the SDK's events into the caller's callbacks. All of it on the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "services/ad_sdk.h"
#include "services/callbacks.h"

namespace inkfall {

class AdsApplovinManager : public ink::Component {
 public:
  // Shows the loaded interstitial if the SDK reports it ready (no pacing here).
  bool ShowInterstitial(CallbackList onClose);
  // Shows the loaded rewarded ad if ready.
  bool ShowReward(CallbackList onCompleted, CallbackList onFailed);

  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void LoadInterstitial();
  void LoadRewardedAd();
  void CheckRewardedVideo();
  bool isAvailableInter() const;
  bool isAvailableVideo() const;

  // An ad of either format is on screen (between a started show and its end).
  bool adShowing() const { return interShowing_ || rewardShowing_; }
  int retryAttemptInterCount() const { return retryAttemptInter; }
  int retryAttemptRewardCount() const { return retryAttemptReward; }
  const std::string& interstitialUnit() const { return adUnitIdInter; }
  const std::string& rewardedUnit() const { return adUnitIdReward; }

  void awake() override;
  void start() override;
  void onDestroy() override;

  // Seconds before the next load after `failures` failures in a row: 2^min(6, failures).
  static double retryDelay(int failures);

 private:
  using Unsubscribers = std::vector<std::function<void()>>;
  static void unsubscribe(Unsubscribers& list);
  // The events both formats handle alike: loaded (the format's retry count back to 0), load
  // failed (count one more, then the format's load operation after the back-off delay), and
  // displayed and clicked, which do nothing. `Events` is the format's event set.
  template <class Events>
  void subscribeLoadEvents(Events& events, int& retryAttempt, const char* loadOperation,
                           Unsubscribers& subs);
  void OnAdLoadedEvent(int& retryAttempt);
  void OnAdLoadFailedEvent(int& retryAttempt, const char* loadOperation);
  // Interstitial: hidden and display failed end the show alike.
  void OnInterstitialClosedEvent();
  // Rewarded events.
  void OnRewardedAdDisplayFailedEvent();
  void OnRewardedAdHiddenEvent();
  void OnRewardedAdReceivedRewardEvent();

  std::string maxSdkKey;  // a secret of the build: never logged
  std::string adUnitIdInter;
  std::string adUnitIdReward;
  int retryAttemptInter = 0;
  int retryAttemptReward = 0;
  bool interClosedFlag = false;
  CallbackList onInterClose;
  bool rewardClosedFlag = false;
  bool rewardCompletedFlag = false;
  CallbackList rvCompletetd;
  CallbackList rvFailed;

  std::shared_ptr<AdSdk> sdk_;
  bool interShowing_ = false;
  bool rewardShowing_ = false;
  // Undo this component's subscriptions to the SDK's events (when it goes, or before a second
  // initialisation subscribes again).
  Unsubscribers initSubs_, interSubs_, rewardSubs_;
};

}  // namespace inkfall
