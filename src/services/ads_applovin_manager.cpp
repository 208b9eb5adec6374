#include "services/ads_applovin_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "services/sdks.h"
#include "services/settings.h"

namespace inkfall {

namespace {

// Subscribes `fn` to `event` and records how to undo it.
template <class E, class F>
void subscribeTo(E& event, F fn, std::vector<std::function<void()>>& undo) {
  uint64_t id = event.subscribe(std::move(fn));
  undo.push_back([&event, id] { event.unsubscribe(id); });
}

}  // namespace

double AdsApplovinManager::retryDelay(int failures) {
  return std::pow(2.0, double(std::min(6, std::max(0, failures))));
}

void AdsApplovinManager::unsubscribe(Unsubscribers& list) {
  for (auto& undo : list) undo();
  list.clear();
}

template <class Events>
void AdsApplovinManager::subscribeLoadEvents(Events& ev, int& retryAttempt,
                                             const char* loadOperation, Unsubscribers& subs) {
  subscribeTo(
      ev.loaded,
      [this, &retryAttempt](const std::string&, const AdInfo&) { OnAdLoadedEvent(retryAttempt); },
      subs);
  subscribeTo(
      ev.loadFailed,
      [this, &retryAttempt, loadOperation](const std::string&, const AdError&) {
        OnAdLoadFailedEvent(retryAttempt, loadOperation);
      },
      subs);
  subscribeTo(
      ev.displayed, [](const std::string&, const AdInfo&) {}, subs);
  subscribeTo(
      ev.clicked, [](const std::string&, const AdInfo&) {}, subs);
}

void AdsApplovinManager::OnAdLoadedEvent(int& retryAttempt) { retryAttempt = 0; }

void AdsApplovinManager::OnAdLoadFailedEvent(int& retryAttempt, const char* loadOperation) {
  ++retryAttempt;
  invoke(loadOperation, retryDelay(retryAttempt));
}

void AdsApplovinManager::awake() {
  const ink::BuildSettings& s = ink::Settings::of(engine());
  maxSdkKey = s.adSdkKey;
  adUnitIdInter = s.adInterstitialId;
  adUnitIdReward = s.adRewardedId;
}

void AdsApplovinManager::start() {
  // A copy that came with a second ad bridge and is going away with it does nothing.
  if (gameObject().destroyed()) return;
  sdk_ = ServiceSdks::of(engine()).ads();
  if (!sdk_) {
    ink::Log::error("ads: no ad SDK is installed");
    return;
  }
  unsubscribe(initSubs_);
  subscribeTo(
      sdk_->sdkInitialized,
      [this] {
        InitializeInterstitialAds();
        InitializeRewardedAds();
      },
      initSubs_);
  sdk_->setSdkKey(maxSdkKey);
  sdk_->initializeSdk();
}

void AdsApplovinManager::onDestroy() {
  unsubscribe(initSubs_);
  unsubscribe(interSubs_);
  unsubscribe(rewardSubs_);
}

// --- Interstitials ---

void AdsApplovinManager::InitializeInterstitialAds() {
  if (!sdk_) return;
  unsubscribe(interSubs_);
  auto& ev = sdk_->interstitial;
  subscribeLoadEvents(ev, retryAttemptInter, "LoadInterstitial", interSubs_);
  subscribeTo(
      ev.hidden, [this](const std::string&, const AdInfo&) { OnInterstitialClosedEvent(); },
      interSubs_);
  // The show was reported as started but never appeared: the caller hears that it is over, so
  // nobody waits on an ad that never appeared.
  subscribeTo(
      ev.displayFailed,
      [this](const std::string&, const AdError&, const AdInfo&) { OnInterstitialClosedEvent(); },
      interSubs_);
  LoadInterstitial();
}

void AdsApplovinManager::LoadInterstitial() {
  if (sdk_) sdk_->loadInterstitial(adUnitIdInter);
}

bool AdsApplovinManager::isAvailableInter() const {
  return sdk_ && sdk_->isInterstitialReady(adUnitIdInter);
}

void AdsApplovinManager::OnInterstitialClosedEvent() {
  if (interShowing_) {
    interShowing_ = false;
    interClosedFlag = true;
    onInterClose.invoke();
  }
  LoadInterstitial();
}

bool AdsApplovinManager::ShowInterstitial(CallbackList onClose) {
  // While an ad is on screen a new request would take over the callbacks of the one showing;
  // it is refused and leaves them alone.
  if (adShowing()) {
    ink::Log::info("Ad already showing");
    return false;
  }
  interClosedFlag = false;
  onInterClose = std::move(onClose);
  if (!isAvailableInter()) {
    ink::Log::info("Ad not ready");
    return false;
  }
  ink::Log::info("Showing");
  interShowing_ = true;
  sdk_->showInterstitial(adUnitIdInter);
  return true;
}

// --- Rewarded ads ---

void AdsApplovinManager::InitializeRewardedAds() {
  if (!sdk_) return;
  unsubscribe(rewardSubs_);
  auto& ev = sdk_->rewarded;
  subscribeLoadEvents(ev, retryAttemptReward, "LoadRewardedAd", rewardSubs_);
  subscribeTo(
      ev.revenuePaid, [](const std::string&, const AdInfo&) {}, rewardSubs_);
  subscribeTo(
      ev.hidden, [this](const std::string&, const AdInfo&) { OnRewardedAdHiddenEvent(); },
      rewardSubs_);
  subscribeTo(
      ev.displayFailed,
      [this](const std::string&, const AdError&, const AdInfo&) {
        OnRewardedAdDisplayFailedEvent();
      },
      rewardSubs_);
  subscribeTo(
      ev.rewardReceived,
      [this](const std::string&, const AdReward&, const AdInfo&) {
        OnRewardedAdReceivedRewardEvent();
      },
      rewardSubs_);
  LoadRewardedAd();
}

void AdsApplovinManager::LoadRewardedAd() {
  if (sdk_) sdk_->loadRewardedAd(adUnitIdReward);
}

bool AdsApplovinManager::isAvailableVideo() const {
  return sdk_ && sdk_->isRewardedAdReady(adUnitIdReward);
}

void AdsApplovinManager::OnRewardedAdReceivedRewardEvent() {
  // The label and amount are not used. A reward reported after the ad was hidden counts for
  // nothing: the result has been delivered and the next request clears the flag.
  rewardCompletedFlag = true;
}

void AdsApplovinManager::OnRewardedAdDisplayFailedEvent() {
  if (rewardShowing_) {
    // The show was reported as started but never appeared: the caller is told "no reward"
    // (exactly one of its two callbacks runs for every show that started).
    rewardShowing_ = false;
    rewardClosedFlag = true;
    rewardCompletedFlag = false;
    CheckRewardedVideo();
    return;
  }
  LoadRewardedAd();
}

void AdsApplovinManager::OnRewardedAdHiddenEvent() {
  if (rewardShowing_) {
    rewardShowing_ = false;
    rewardClosedFlag = true;
    CheckRewardedVideo();
  }
  LoadRewardedAd();
}

void AdsApplovinManager::CheckRewardedVideo() {
  if (!rewardClosedFlag) return;
  rewardClosedFlag = false;
  // Copies: a callback may start the next request, which replaces the stored lists.
  CallbackList completed = rvCompletetd, failed = rvFailed;
  bool earned = rewardCompletedFlag;
  rewardCompletedFlag = false;
  if (earned)
    completed.invoke();
  else
    failed.invoke();
  LoadRewardedAd();
}

bool AdsApplovinManager::ShowReward(CallbackList onCompleted, CallbackList onFailed) {
  if (adShowing()) {
    ink::Log::info("Ad already showing");
    return false;
  }
  rewardClosedFlag = false;
  rewardCompletedFlag = false;
  rvCompletetd = std::move(onCompleted);
  rvFailed = std::move(onFailed);
  if (!isAvailableVideo()) {
    ink::Log::info("Ad not ready");
    return false;
  }
  ink::Log::info("Showing");
  rewardShowing_ = true;
  sdk_->showRewardedAd(adUnitIdReward);
  return true;
}

INK_COMPONENT(AdsApplovinManager, "AdsApplovinManager") {
  t.op("LoadInterstitial", &AdsApplovinManager::LoadInterstitial);
  t.op("LoadRewardedAd", &AdsApplovinManager::LoadRewardedAd);
  t.op("InitializeInterstitialAds", &AdsApplovinManager::InitializeInterstitialAds);
  t.op("InitializeRewardedAds", &AdsApplovinManager::InitializeRewardedAds);
  t.op("CheckRewardedVideo", &AdsApplovinManager::CheckRewardedVideo);
}

}  // namespace inkfall
