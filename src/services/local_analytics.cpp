/*
 * Appends analytics events to a local file and turns a fetched settings body into key and text
 * pairs. Each of the two classes guards its state with one mutex, and callbacks run with that
 * mutex free so that they can call back into the object. On the settings side data moves in two
 * steps: a successful fetch fills one map, and getValue sees it only after activate copies it to
 * the other.
 */
#include "services/local_analytics.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/base/json_read.h"
#include "platform/base/log.h"

namespace inkfall {

using nlohmann::json;

const char* dependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired:
      return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached only by a value outside the enumerators. Without a default label, the compiler can
  // still warn when a new enumerator has no case.
  return "UnavailableOther";
}

// Accepts the text only when the whole of it is one integer: "45" gives 45, while "45.5" stops at
// the point and gives nothing. Text too large for 64 bits sets ec and gives nothing too.
std::optional<int64_t> ConfigValue::longValue() const {
  if (!fromRemote || text.empty()) return std::nullopt;
  int64_t v = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

namespace {

// "2026-12-23T12:30:05.123Z"
std::string utcNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps only the part below a second, which strftime cannot print: 7123 ms since
  // the epoch leaves 123, written as ".123Z".
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, int(ms));
  return out;
}

}  // namespace

// --- LocalAnalytics ---

LocalAnalytics::LocalAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

LocalAnalytics::~LocalAnalytics() {
  // The threads are moved out under the lock but joined without it, because each check needs the
  // mutex to finish and a join holding it would never end.
  std::vector<std::thread> checks;
  {
    std::lock_guard lock(mutex_);
    checks.swap(checks_);
  }
  for (auto& t : checks) {
    if (!t.joinable()) continue;
    // The last owner may let go from inside a check's own continuation; that thread is on its
    // way out and only unwinds what it captured, so it is left to finish.
    if (t.get_id() == std::this_thread::get_id())
      t.detach();
    else
      t.join();
  }
}

DependencyStatus LocalAnalytics::check() {
  std::lock_guard lock(mutex_);
  // With no file there is nothing to open, and an open stream proves the file can be appended to,
  // so a repeated check does no more work.
  if (file_.empty() || out_.is_open()) return DependencyStatus::Available;
  std::error_code ec;
  // A bare file name has an empty parent path, which is skipped because there is no directory to
  // make.
  if (!file_.parent_path().empty()) std::filesystem::create_directories(file_.parent_path(), ec);
  if (ec) return DependencyStatus::UnavailableMissing;
  out_.open(file_, std::ios::app | std::ios::binary);
  return out_.is_open() ? DependencyStatus::Available : DependencyStatus::UnavailablePermission;
}

void LocalAnalytics::checkAndFixDependencies(std::function<void(DependencyStatus)> done) {
  std::lock_guard lock(mutex_);
  // Counted before the thread exists, so a flush called right after this already waits for it. The
  // new thread's first step, check, blocks until this lock is released.
  ++checksRunning_;
  checks_.emplace_back([this, done = std::move(done)] {
    DependencyStatus status = check();
    // Called without the lock, since the continuation may log and logEvent takes the same
    // non-recursive mutex. The count drops only afterwards, so flush also waits for what the
    // continuation logs.
    if (done) done(status);
    std::lock_guard lock(mutex_);
    --checksRunning_;
    checksDone_.notify_all();
  });
}

void LocalAnalytics::logEvent(const std::string& name) {
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would throw.
  // The line is built before locking, which keeps the locked part short.
  std::string line =
      json{{"time", utcNow()}, {"name", name}}.dump(-1, ' ', false, json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  events_.push_back(name);
  if (file_.empty()) return;
  // An event may come before any check has opened the file. Directories are not created here, so
  // if the open fails the event stays in memory only and the next one tries again.
  if (!out_.is_open()) out_.open(file_, std::ios::app | std::ios::binary);
  if (!out_.is_open()) return;
  out_ << line << '\n';
  out_.flush();
}

void LocalAnalytics::flush(double maxSeconds) {
  std::unique_lock lock(mutex_);
  // Waiting releases the mutex, which the workers need to finish. When the time runs out the flush
  // below still happens, without the events of unfinished checks.
  checksDone_.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                       [this] { return checksRunning_ == 0; });
  if (out_.is_open()) out_.flush();
}

std::vector<std::string> LocalAnalytics::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// --- LocalRemoteConfig ---

LocalRemoteConfig::LocalRemoteConfig(std::shared_ptr<ink::HttpClient> http, std::string url,
                                     ink::HttpPolicy policy)
    : http_(std::move(http)), url_(std::move(url)), policy_(policy) {}

bool LocalRemoteConfig::parse(const std::string& body, Values& out, std::string& why) {
  // A settings object holds plain values: nothing needs more than two levels.
  json doc;
  ink::JsonReadOptions options;
  options.maxDepth = 2;
  if (!ink::readJson(body, doc, &why, options)) return why = "not JSON: " + why, false;
  if (!doc.is_object()) return why = "/: not a JSON object of settings", false;
  Values values;
  for (auto& [key, v] : doc.items()) {
    // Strings are stored without their quotes and other values as their JSON text: 45 becomes "45"
    // and true becomes "true". longValue can therefore read a number sent either as 45 or as "45".
    if (v.is_string())
      values[key] = v.get<std::string>();
    else if (v.is_number() || v.is_boolean())
      values[key] = v.dump();
    else
      return why = "/" + ink::jsonPointerToken(key) + ": not a string, number or boolean", false;
  }
  // Assigned only after every entry has passed, so one bad value leaves the caller's map
  // untouched.
  out = std::move(values);
  return true;
}

void LocalRemoteConfig::fetch(double /*cacheExpirationSeconds*/,
                              std::function<void(const FetchTask&)> done) {
  // Always a fresh transfer, whatever expiration is asked for: nothing is ever cached here.
  std::weak_ptr<LocalRemoteConfig> weak = weak_from_this();
  {
    // This lock ends before the transfer starts, because the completion callback takes the same
    // mutex and would deadlock if it ran on this thread.
    std::lock_guard lock(mutex_);
    info_.lastFetchStatus = LastFetchStatus::Pending;
  }
  http_->fetch(url_, policy_, [weak, done](const ink::HttpResult& result) {
    FetchTask task;
    task.isCompleted = true;
    // If the object is gone by now, the caller still gets its answer, as a canceled task.
    // Otherwise the strong reference keeps the object alive until the callback ends.
    auto self = weak.lock();
    if (!self) {
      task.isCanceled = true;
    } else {
      std::lock_guard lock(self->mutex_);
      std::string why;
      Values values;
      // Tested before the general failure case, so that a canceled transfer is reported as
      // canceled, not faulted, and logs no warning.
      if (result.status == ink::HttpResult::Status::Canceled) {
        task.isCanceled = true;
        self->info_.lastFetchStatus = LastFetchStatus::Failure;
        self->info_.lastFetchFailureReason = FetchFailureReason::Error;
      } else if (!result.ok()) {
        ink::Log::warning("remote settings: fetch failed: " + result.error);
        task.isFaulted = true;
        self->info_.lastFetchStatus = LastFetchStatus::Failure;
        self->info_.lastFetchFailureReason = FetchFailureReason::Error;
      } else if (!parse(result.body, values, why)) {
        ink::Log::warning("remote settings: " + self->url_ + ": " + why);
        task.isFaulted = true;
        self->info_.lastFetchStatus = LastFetchStatus::Failure;
        self->info_.lastFetchFailureReason = FetchFailureReason::Error;
      } else {
        self->fetched_ = std::move(values);
        self->info_.lastFetchStatus = LastFetchStatus::Success;
        self->info_.lastFetchFailureReason = FetchFailureReason::Invalid;
      }
    }
    // The lock has been released here, so the continuation may call activate, info or getValue
    // directly.
    if (done) done(task);
  });
}

ConfigInfo LocalRemoteConfig::info() const {
  std::lock_guard lock(mutex_);
  return info_;
}

void LocalRemoteConfig::activate() {
  std::lock_guard lock(mutex_);
  // A copy, not a move: the fetched values stay, so activating again without a new fetch changes
  // nothing.
  active_ = fetched_;
}

ConfigValue LocalRemoteConfig::getValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = active_.find(key);
  if (it == active_.end()) return {};
  return {it->second, true};
}

}  // namespace inkfall
