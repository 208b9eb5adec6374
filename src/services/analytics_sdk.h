// The analytics and remote-settings SDK as the game sees it: a dependency check, named events,
// and remote values fetched, activated and read. The local implementations are in
// local_analytics.h; tests put fakes behind the same interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace inkfall {

// Result of the start-up dependency check; only Available lets the SDK be used.
enum class DependencyStatus {
  Available = 0,
  UnavailableDisabled = 1,
  UnavailableInvalid = 2,
  UnavailableMissing = 3,
  UnavailablePermission = 4,
  UnavailableUpdateRequired = 5,
  UnavailableUpdating = 6,
  UnavailableOther = 7,
};
const char* dependencyStatusName(DependencyStatus status);

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  // Checks (and where it can, repairs) what the SDK needs. `done` runs once with the result,
  // on whatever thread the check finishes on: it must only store, log and start work that is
  // itself safe from any thread.
  virtual void checkAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
  // Records one event with no parameters. Safe from any thread.
  virtual void logEvent(const std::string& name) = 0;
  // The SDK's standard event for "the application was opened".
  virtual std::string appOpenEvent() const = 0;
  // Before exit: waits at most `maxSeconds` for work still running on the SDK's workers (a
  // check whose continuation logs the app-open event), then writes out what is buffered.
  virtual void flush(double maxSeconds) {}
};

// How a fetch task ended. As with tasks in general, a finished task is "completed" whatever
// its outcome, so readers test canceled, then faulted, then completed.
struct FetchTask {
  bool isCanceled = false;
  bool isFaulted = false;
  bool isCompleted = false;
};

enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason { Invalid = 0, Throttled = 1, Error = 2 };

struct ConfigInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
  std::string throttledEndTime;  // when the service takes fetches again (throttled failures)
};

// A remote value: its text as the service holds it. A key the service does not define reads
// as empty text that is not from the remote side.
struct ConfigValue {
  std::string text;
  bool fromRemote = false;
  const std::string& stringValue() const { return text; }
  // The value as a 64-bit integer; empty when it is absent or not a whole number.
  std::optional<int64_t> longValue() const;
};

class RemoteConfigSdk {
 public:
  virtual ~RemoteConfigSdk() = default;
  // Starts a fetch. Values younger than `cacheExpirationSeconds` may be reused; 0 always
  // fetches afresh. `done` runs on the main thread when the fetch ends. Safe from any thread.
  virtual void fetch(double cacheExpirationSeconds, std::function<void(const FetchTask&)> done) = 0;
  // What happened to the last fetch. Main thread.
  virtual ConfigInfo info() const = 0;
  // Makes the last fetched values the ones getValue reads. Main thread.
  virtual void activate() = 0;
  virtual ConfigValue getValue(const std::string& key) const = 0;
};

}  // namespace inkfall
