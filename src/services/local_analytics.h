// Local stand-ins of the analytics and remote-settings SDK that really work on one machine:
// events go to analytics.jsonl in the data directory, remote values come through the engine's
// fetcher from an http, https or file URL.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/io/http.h"
#include "services/analytics_sdk.h"

namespace inkfall {

// Appends each event as one JSON line {"time": "<UTC, ISO 8601>", "name": "<event>"}.
class LocalAnalytics : public AnalyticsSdk {
 public:
  // `file` empty: events are kept in memory only (runs without a data directory).
  explicit LocalAnalytics(std::filesystem::path file);
  ~LocalAnalytics() override;  // waits for a dependency check still running

  // On a worker thread: makes sure the events file can be appended to.
  void checkAndFixDependencies(std::function<void(DependencyStatus)> done) override;
  void logEvent(const std::string& name) override;
  std::string appOpenEvent() const override { return "app_open"; }
  // Waits for dependency checks still running (their continuations log), then flushes.
  void flush(double maxSeconds) override;

  // Names of the events logged through this object, oldest first (for tests and the log).
  std::vector<std::string> events() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  DependencyStatus check();

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::ofstream out_;
  std::vector<std::string> events_;
  std::vector<std::thread> checks_;
  int checksRunning_ = 0;  // checks whose continuation has not returned yet
  std::condition_variable checksDone_;
};

// Remote values: a JSON object of keys to strings, numbers or booleans, fetched afresh each
// time (never from a cache, whatever expiration the caller names). A fetch that fails, is refused,
// or brings anything but such an object leaves the fetched and active values as they were.
class LocalRemoteConfig : public RemoteConfigSdk,
                          public std::enable_shared_from_this<LocalRemoteConfig> {
 public:
  // Make it with std::make_shared: a fetch keeps only a weak reference to it.
  LocalRemoteConfig(std::shared_ptr<ink::HttpClient> http, std::string url, ink::HttpPolicy policy);

  void fetch(double cacheExpirationSeconds, std::function<void(const FetchTask&)> done) override;
  ConfigInfo info() const override;
  void activate() override;
  ConfigValue getValue(const std::string& key) const override;

  const std::string& url() const { return url_; }

  using Values = std::unordered_map<std::string, std::string>;
  // Parses a fetched body; false with `why` (one line with the JSON path) when it is not an
  // object of plain values.
  static bool parse(const std::string& body, Values& out, std::string& why);

 private:
  std::shared_ptr<ink::HttpClient> http_;
  std::string url_;
  ink::HttpPolicy policy_;
  mutable std::mutex mutex_;
  ConfigInfo info_;
  Values fetched_, active_;
};

}  // namespace inkfall
