// Wraps the analytics and remote-settings SDK: the start-up dependency check, event logging,
// the remote-settings fetch and the application of the fetched values (the interstitial
// interval and the promotion banner).
//
// Threads: the dependency check may finish on a worker thread. Its continuation only stores
// the status, logs the app-open event and starts the fetch; it never touches this component
// (which may be gone by then). The fetch's outcome (FetchComplete, GetData) runs on the main
// thread, because it writes preferences and sets up the banner.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/core/object.h"
#include "services/analytics_sdk.h"

namespace inkfall {

// What FetchDataAsync hands back: finished (on the main thread) once FetchComplete has run.
struct FetchContinuation {
  bool finished = false;
  FetchTask fetch;  // how the fetch itself ended
};

class AnalyticsManager : public ink::Component {
 public:
  void LogGameEvent(const std::string& eventName);
  std::string GetConfigData(const std::string& cfgName) const;
  // Logs "Fetching data...", asks for a fresh fetch, and continues with FetchComplete on the
  // main thread. Safe to call from the dependency check's continuation.
  std::shared_ptr<FetchContinuation> FetchDataAsync();
  void FetchComplete(const FetchTask& fetchTask);
  void GetData();

  DependencyStatus dependencyStatus() const { return dependencyStatus_->load(); }

  void start() override;

 private:
  // Everything FetchDataAsync needs, by value, so a worker thread can start a fetch without
  // reaching into the component.
  static std::shared_ptr<FetchContinuation> startFetch(std::shared_ptr<RemoteConfigSdk> remote,
                                                       ink::Handle<AnalyticsManager> self);

  // Shared with the dependency check's continuation; starts as "unavailable for another reason".
  std::shared_ptr<std::atomic<DependencyStatus>> dependencyStatus_ =
      std::make_shared<std::atomic<DependencyStatus>>(DependencyStatus::UnavailableOther);
  std::shared_ptr<AnalyticsSdk> sdk_;
  std::shared_ptr<RemoteConfigSdk> remote_;
};

}  // namespace inkfall
