// Web fetches with libcurl on worker threads, results handed back on the main thread.
//
// A fetch never blocks the frame: it runs on a thread of its own and its outcome waits in a
// queue until the main thread delivers it (the surviving scene's late pass does that every
// frame, see Http::of). Every fetch is a fresh transfer: a new curl handle, a new connection,
// and "no-cache" request headers, so no answer is ever served from a cache. Each call says which
// URL schemes it accepts (remote settings may come from file://, a downloaded picture only from
// http or https), how long it may take and how many bytes it may bring back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace ink {

struct HttpPolicy {
  bool allowHttp = true;
  bool allowHttps = true;
  bool allowFile = false;
  double timeoutSeconds = 10;  // whole transfer, connection included
  size_t maxBytes = 1 << 20;   // body size cap; a larger answer is a failure
  int maxRedirects = 3;        // http(s) only; never towards another scheme
};

struct HttpResult {
  enum class Status {
    Ok,        // the body arrived whole (http status 2xx, or a file read)
    Failed,    // refused scheme, transport error, time limit, size cap, http status ≥ 300
    Canceled,  // cancel() or shutdown before it finished
  };
  Status status = Status::Failed;
  long httpCode = 0;  // 0 for file:// and for transfers that never got an answer
  std::string body;   // only with Ok
  std::string error;  // a short reason for the log when not Ok (never contains the body)
  bool ok() const { return status == Status::Ok; }
};

// True when `url` starts with a scheme the policy allows ("https://...").
bool httpSchemeAllowed(const std::string& url, const HttpPolicy& policy);

// The thread-safe core: may be called from any thread; callbacks run only inside deliver(),
// which the main thread calls. Shared (std::shared_ptr) so a worker of some other service
// can keep it alive while it starts a fetch during shutdown.
class HttpClient {
 public:
  using Callback = std::function<void(const HttpResult&)>;

  HttpClient();
  ~HttpClient();  // cancels what is running and waits for the workers (bounded by curl's abort)
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a fetch and returns its id (never 0). A URL the policy refuses fails without any
  // network access; its result is delivered like any other.
  uint64_t fetch(const std::string& url, const HttpPolicy& policy, Callback done);
  // The callback of a canceled fetch runs with Status::Canceled at the next delivery.
  void cancel(uint64_t id);
  // Runs the callbacks of finished fetches, in the order they finished. Main thread only.
  // Returns how many ran.
  size_t deliver();
  // Fetches started and not yet delivered.
  size_t pending() const;
  // Cancels everything, joins the workers and drops undelivered callbacks; later fetches
  // are refused. The destructor calls it.
  void shutdown();

 private:
  struct Job;
  void run(std::shared_ptr<Job> job);
  void reapFinishedThreads();

  mutable std::mutex mutex_;
  uint64_t nextId_ = 1;
  bool shutDown_ = false;
  std::vector<std::shared_ptr<Job>> running_;
  std::vector<std::shared_ptr<Job>> finished_;  // waiting for deliver()
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;
};

// The engine's fetcher: an EngineService holding the shared client, delivered every frame by
// a system of the surviving scene.
class Http : public EngineService {
 public:
  // Creates the service (and its delivery system) on first use.
  static Http& of(Engine& engine);
  const std::shared_ptr<HttpClient>& client() const { return client_; }
  uint64_t fetch(const std::string& url, const HttpPolicy& policy, HttpClient::Callback done) {
    return client_->fetch(url, policy, std::move(done));
  }
  void cancel(uint64_t id) { client_->cancel(id); }
  ~Http() override { client_->shutdown(); }

 private:
  std::shared_ptr<HttpClient> client_ = std::make_shared<HttpClient>();
};

// Hands finished fetches to their callbacks in the surviving scene's late pass (main thread,
// after the per-frame steps, before timed steps).
class HttpDelivery : public SceneSystem {
 public:
  explicit HttpDelivery(Scene& scene) : engine_(scene.engine()) {}
  void lateUpdate() override;
  int order() const override { return -100; }

 private:
  Engine& engine_;
};

}  // namespace ink
