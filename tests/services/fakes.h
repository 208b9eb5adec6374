// Fakes of the three SDKs for the services tests: each records what was asked of it and lets
// the test decide when and how things finish.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/ad_sdk.h"
#include "services/analytics_sdk.h"
#include "services/sdks.h"

namespace inkfall::testing {

class FakeAnalytics : public AnalyticsSdk {
 public:
  ~FakeAnalytics() override {
    if (worker_.joinable()) worker_.join();
  }
  void checkAndFixDependencies(std::function<void(DependencyStatus)> done) override {
    std::lock_guard lock(mutex_);
    // A second request before the first is finished replaces its callback, so the first one is not
    // called.
    pendingCheck_ = std::move(done);
  }
  // Finishes the check on a thread of its own, as the real SDK may, and waits for it.
  std::thread::id finishCheckOnWorker(DependencyStatus status) {
    std::function<void(DependencyStatus)> done;
    {
      std::lock_guard lock(mutex_);
      done = std::move(pendingCheck_);
    }
    std::thread::id id;
    worker_ = std::thread([&] {
      id = std::this_thread::get_id();
      // Calling an empty function would throw on the worker and end the process, so with no check
      // pending the thread just reports its id.
      if (done) done(status);
    });
    // The lambda holds references to locals of this method, so the join must come before the
    // return; it also makes reading `id` safe.
    worker_.join();
    return id;
  }
  bool checkRequested() const {
    std::lock_guard lock(mutex_);
    return bool(pendingCheck_);
  }
  void logEvent(const std::string& name) override {
    std::lock_guard lock(mutex_);
    events_.push_back(name);
  }
  std::string appOpenEvent() const override { return "app_open"; }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::function<void(DependencyStatus)> pendingCheck_;
  std::vector<std::string> events_;
  std::thread worker_;
};

class FakeRemoteConfig : public RemoteConfigSdk {
 public:
  void fetch(double cacheExpirationSeconds, std::function<void(const FetchTask&)> done) override {
    std::lock_guard lock(mutex_);
    ++fetches;
    lastExpiration = cacheExpirationSeconds;
    pending_ = std::move(done);
  }
  // Ends the fetch on the calling (main) thread with this task, info and fetched values.
  void finish(FetchTask task, ConfigInfo i, std::map<std::string, std::string> fetched = {}) {
    std::function<void(const FetchTask&)> done;
    {
      std::lock_guard lock(mutex_);
      // Info and values are stored before the callback runs, so a callback that reads info() or
      // calls activate() sees this fetch.
      info_ = i;
      fetched_ = std::move(fetched);
      done = std::move(pending_);
    }
    if (done) done(task);
  }
  bool fetchPending() const {
    std::lock_guard lock(mutex_);
    return bool(pending_);
  }
  ConfigInfo info() const override { return info_; }
  void activate() override {
    ++activations;
    // Replaces the whole active set: a key missing from the latest fetch is gone afterwards, and
    // fetched values stay invisible to getValue until this runs.
    active_ = fetched_;
  }
  ConfigValue getValue(const std::string& key) const override {
    auto it = active_.find(key);
    if (it == active_.end()) return {};
    return {it->second, true};
  }

  int fetches = 0;
  int activations = 0;
  // Stays at -1 until the first fetch, which tells "not asked" from an expiration of 0.
  double lastExpiration = -1;

 private:
  mutable std::mutex mutex_;
  std::function<void(const FetchTask&)> pending_;
  ConfigInfo info_;
  std::map<std::string, std::string> fetched_, active_;
};

class FakeAdSdk : public AdSdk {
 public:
  void setSdkKey(const std::string& key) override { keySet = !key.empty(); }
  void initializeSdk() override { ++initCalls; }
  bool isInitialized() const override { return initialised; }
  void finishInit() {
    // Set before the event, so listeners that ask isInitialized() get true.
    initialised = true;
    sdkInitialized.invoke();
  }

  void loadInterstitial(const std::string& unit) override { interLoads.push_back(unit); }
  bool isInterstitialReady(const std::string&) const override { return interReady; }
  void showInterstitial(const std::string& unit) override {
    interShows.push_back(unit);
    interReady = false;
  }
  void loadRewardedAd(const std::string& unit) override { rewardLoads.push_back(unit); }
  bool isRewardedAdReady(const std::string&) const override { return rewardReady; }
  void showRewardedAd(const std::string& unit) override {
    rewardShows.push_back(unit);
    rewardReady = false;
  }

  bool keySet = false;
  int initCalls = 0;
  bool initialised = false;
  // One flag per format, whatever the unit. Loads are just recorded, so the test sets the flag
  // itself, and a show clears it.
  bool interReady = false, rewardReady = false;
  std::vector<std::string> interLoads, rewardLoads, interShows, rewardShows;
};

struct Fakes {
  std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
  std::shared_ptr<FakeRemoteConfig> remote = std::make_shared<FakeRemoteConfig>();
  std::shared_ptr<FakeAdSdk> ads = std::make_shared<FakeAdSdk>();
  void install(ink::Engine& engine) { ServiceSdks::install(engine, analytics, remote, ads); }
};

}  // namespace inkfall::testing
