#include "services/analytics_manager.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/store/prefs.h"
#include "save/keys.h"
#include "services/applovin_bridge.h"
#include "services/nimbra_bridge.h"
#include "services/sdks.h"

namespace inkfall {

void AnalyticsManager::start() {
  // A copy that came with a second bridge and is going away with it does nothing.
  if (gameObject().destroyed()) return;
  ServiceSdks& sdks = ServiceSdks::of(engine());
  sdk_ = sdks.analytics();
  remote_ = sdks.remoteConfig();
  if (!sdk_ || !remote_) {
    ink::Log::error("analytics: no analytics SDK is installed");
    return;
  }
  // The continuation may run on a worker thread: it gets copies of what it needs and never
  // reaches into this component.
  // The SDKs are held weakly: an SDK keeping the continuation must not keep itself alive.
  auto status = dependencyStatus_;
  std::weak_ptr<AnalyticsSdk> weakAnalytics = sdk_;
  std::weak_ptr<RemoteConfigSdk> weakRemote = remote_;
  ink::Handle<AnalyticsManager> self(this);
  sdk_->checkAndFixDependencies([status, weakAnalytics, weakRemote, self](DependencyStatus result) {
    status->store(result);
    if (result == DependencyStatus::Available) {
      if (auto analytics = weakAnalytics.lock()) analytics->logEvent(analytics->appOpenEvent());
      if (auto remote = weakRemote.lock()) startFetch(remote, self);
    } else {
      ink::Log::error(std::string("Could not resolve all analytics SDK dependencies: ") +
                      dependencyStatusName(result));
    }
  });
}

void AnalyticsManager::LogGameEvent(const std::string& eventName) {
  if (!sdk_) sdk_ = ServiceSdks::of(engine()).analytics();
  if (sdk_) sdk_->logEvent(eventName);
}

std::string AnalyticsManager::GetConfigData(const std::string& cfgName) const {
  return remote_ ? remote_->getValue(cfgName).stringValue() : std::string();
}

std::shared_ptr<FetchContinuation> AnalyticsManager::FetchDataAsync() {
  if (!remote_) remote_ = ServiceSdks::of(engine()).remoteConfig();
  return startFetch(remote_, ink::Handle<AnalyticsManager>(this));
}

std::shared_ptr<FetchContinuation> AnalyticsManager::startFetch(
    std::shared_ptr<RemoteConfigSdk> remote, ink::Handle<AnalyticsManager> self) {
  auto continuation = std::make_shared<FetchContinuation>();
  ink::Log::info("Fetching data...");
  if (!remote) return continuation;
  // A cache expiration of zero: always a fresh fetch.
  remote->fetch(0, [self, continuation](const FetchTask& task) {
    // Main thread. The component may have gone while the fetch ran: then nothing is applied.
    if (AnalyticsManager* m = self.get()) m->FetchComplete(task);
    continuation->fetch = task;
    continuation->finished = true;
  });
  return continuation;
}

void AnalyticsManager::FetchComplete(const FetchTask& fetchTask) {
  if (fetchTask.isCanceled)
    ink::Log::info("Fetch canceled.");
  else if (fetchTask.isFaulted)
    ink::Log::info("Fetch encountered an error.");
  else if (fetchTask.isCompleted)
    ink::Log::info("Fetch completed successfully!");

  if (!remote_) return;
  ConfigInfo info = remote_->info();
  switch (info.lastFetchStatus) {
    case LastFetchStatus::Success:
      remote_->activate();
      GetData();
      break;
    case LastFetchStatus::Failure:
      if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
        ink::Log::info("Fetch throttled until " + info.throttledEndTime);
      else if (info.lastFetchFailureReason == FetchFailureReason::Error)
        ink::Log::info("Fetch failed for unknown reason");
      break;
    case LastFetchStatus::Pending:
      ink::Log::info("Latest Fetch call still pending.");
      break;
  }
}

void AnalyticsManager::GetData() {
  std::optional<int64_t> interval = remote_->getValue("game_time_show_ad").longValue();
  std::string clickUrl = remote_->getValue("crosspromotion_url_game").stringValue();
  std::string imageUrl = remote_->getValue("image_url_game").stringValue();

  // A square whose side is 15 % of the screen width, in the bottom-left corner.
  float w = engine().screenSize().x;
  if (NimbraBridge* bridge = NimbraBridge::instance(engine()))
    bridge->SetupCrossPromotion(clickUrl, imageUrl, {0.15f * w, 0.15f * w},
                                CrossPromotionPosition::BottomLeft);

  // A value the server does not define, or one that is not a whole number of seconds, or a
  // negative one, keeps the interval last stored: an unset key must not switch pacing off.
  if (!interval || *interval < 0) {
    ink::Log::warning(
        "remote settings: \"game_time_show_ad\" is missing or not a whole number "
        "of seconds; the interstitial interval stays as it was");
    return;
  }
  float seconds = float(*interval);
  if (NimbraBridge* bridge = NimbraBridge::instance(engine()))
    bridge->setTimeShowAds(seconds);
  else
    engine().prefs().setFloat(keys::kTimeShowAds, seconds);
  if (ApplovinBridge* ads = ApplovinBridge::instance(engine()))
    ads->setTimeShowAds(seconds);
  else
    engine().prefs().setFloat(keys::kApplovinTimeShowAds, seconds);
}

INK_COMPONENT(AnalyticsManager, "AnalyticsManager") {}

}  // namespace inkfall
