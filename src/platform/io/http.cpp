/*
 * Each accepted fetch becomes a shared Job with a worker thread of its own. The worker runs the
 * curl transfer, then moves the job from running_ to finished_ under mutex_; deliver() swaps that
 * list out and runs the callbacks with the mutex released. Cancelling a running job only sets
 * atomic flags that the transfer polls. Shutdown sets shutDown_ before it joins the workers, so
 * jobs that end later drop their callbacks instead of queueing them.
 */
#include "platform/io/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "platform/base/log.h"

namespace ink {

namespace {

std::string lowerScheme(const std::string& url) {
  size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Builds the comma-separated list curl expects, such as "http,https" for the default policy.
// "file" is left out for redirects, so a web answer cannot lead the transfer to a local file.
std::string protocolList(const HttpPolicy& p, bool forRedirects) {
  std::string list;
  auto add = [&](const char* s) {
    if (!list.empty()) list += ',';
    list += s;
  };
  if (p.allowHttp) add("http");
  if (p.allowHttps) add("https");
  if (p.allowFile && !forRedirects) add("file");
  return list;
}

}  // namespace

bool httpSchemeAllowed(const std::string& url, const HttpPolicy& policy) {
  std::string scheme = lowerScheme(url);
  if (scheme == "http") return policy.allowHttp;
  if (scheme == "https") return policy.allowHttps;
  if (scheme == "file") return policy.allowFile;
  return false;
}

// Shared by the client's lists and the worker. abort stops the transfer through the progress
// callback, canceled decides the reported status afterwards, and tooLarge is touched only by the
// worker.
struct HttpClient::Job {
  uint64_t id = 0;
  std::string url;
  HttpPolicy policy;
  Callback done;
  std::atomic<bool> abort{false};
  std::atomic<bool> canceled{false};
  bool tooLarge = false;
  HttpResult result;
};

HttpClient::HttpClient() { initCurlOnce(); }

HttpClient::~HttpClient() { shutdown(); }

uint64_t HttpClient::fetch(const std::string& url, const HttpPolicy& policy, Callback done) {
  auto job = std::make_shared<Job>();
  job->url = url;
  job->policy = policy;
  job->done = std::move(done);
  // Must come before the lock below: reaping takes mutex_ itself, and a std::mutex cannot be
  // locked twice by one thread.
  reapFinishedThreads();
  std::lock_guard lock(mutex_);
  job->id = nextId_++;
  if (shutDown_) {
    // Nobody will deliver any more: the callback is dropped unrun.
    return job->id;
  }
  // A refused URL goes straight to finished_, so its callback still runs from deliver() and never
  // inside fetch().
  if (!httpSchemeAllowed(url, policy)) {
    job->result.status = HttpResult::Status::Failed;
    std::string scheme = lowerScheme(url);
    job->result.error = scheme.empty() ? "not a URL" : "scheme \"" + scheme + "\" not allowed";
    finished_.push_back(job);
    return job->id;
  }
  running_.push_back(job);
  // The flag is set after run() returns, so a join on a flagged worker waits only for the thread
  // to exit.
  auto doneFlag = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back({std::thread([this, job, doneFlag] {
                        run(job);
                        doneFlag->store(true);
                      }),
                      doneFlag});
  return job->id;
}

void HttpClient::run(std::shared_ptr<Job> job) {
  HttpResult result;
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "cannot start a transfer";
  } else {
    const HttpPolicy& p = job->policy;
    struct Sink {
      Job* job;
      std::string* body;
    } sink{job.get(), &result.body};
    // The unary plus turns the lambda into a plain function pointer, which curl's variadic setopt
    // needs.
    auto write = +[](char* data, size_t size, size_t n, void* user) -> size_t {
      auto* s = static_cast<Sink*>(user);
      size_t bytes = size * n;
      // Checked before appending, so the body never exceeds the cap: with a cap of 10, 8 bytes
      // held and 4 arriving, none of the 4 are kept. This also catches answers that do not
      // announce their length.
      if (s->body->size() + bytes > s->job->policy.maxBytes) {
        s->job->tooLarge = true;
        return 0;  // makes curl stop with a write error
      }
      s->body->append(data, bytes);
      return bytes;
    };
    auto progress = +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
      return static_cast<Job*>(user)->abort.load() ? 1 : 0;
    };
    // At least 1 ms, because curl reads 0 as "no time limit": 0.0004 s would otherwise truncate to
    // 0.
    long timeoutMs = std::max(1L, long(p.timeoutSeconds * 1000));
    std::string protocols = protocolList(p, false);
    std::string redirects = protocolList(p, true);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");

    curl_easy_setopt(curl, CURLOPT_URL, job->url.c_str());
    // Keeps curl from using signals for its timeouts, which does not work with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols.c_str());
    // Without FOLLOWLOCATION curl hands back the 3xx answer itself, which the status check below
    // turns into a failure.
    if (!redirects.empty() && p.maxRedirects > 0) {
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirects.c_str());
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(p.maxRedirects));
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(p.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // curl calls the progress function only when NOPROGRESS is 0; without it the abort flag would
    // go unread.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, job.get());
    // Never an answer from a cache or over a connection kept from an earlier fetch.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Inkfall/" INKFALL_VERSION);

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpCode);
    bool isHttp = lowerScheme(job->url) != "file";
    // Tested first because a refused write comes back as a general write error, whose text would
    // not mention the size.
    if (job->tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
      result.error = "larger than " + std::to_string(p.maxBytes) + " bytes";
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
      result.error = "no answer within " + std::to_string(timeoutMs) + " ms";
    } else if (rc != CURLE_OK) {
      result.error = curl_easy_strerror(rc);
    } else if (isHttp && (result.httpCode < 200 || result.httpCode >= 300)) {
      result.error = "HTTP status " + std::to_string(result.httpCode);
    } else {
      result.status = HttpResult::Status::Ok;
    }
    // Drops the partial body or error page a failed transfer may have gathered.
    if (!result.ok()) result.body.clear();
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
  }
  // A cancel seen here wins even when the transfer itself ended well.
  if (job->canceled.load()) {
    result.status = HttpResult::Status::Canceled;
    result.body.clear();
    result.error = "canceled";
  }
  // Declared outside the locked block so that whatever the callback holds is destroyed after
  // mutex_ is released.
  Callback dropped;
  {
    std::lock_guard lock(mutex_);
    job->result = std::move(result);
    running_.erase(std::remove(running_.begin(), running_.end(), job), running_.end());
    if (!shutDown_)
      finished_.push_back(job);
    else
      dropped = std::move(job->done);  // nobody delivers any more
  }
}

// A running job is only flagged and its worker reports the outcome; a finished one has its result
// rewritten in place. An id already handed out by deliver() matches nothing.
void HttpClient::cancel(uint64_t id) {
  std::lock_guard lock(mutex_);
  for (auto& j : running_)
    if (j->id == id) {
      j->canceled = true;
      j->abort = true;
    }
  for (auto& j : finished_)
    if (j->id == id && j->result.status != HttpResult::Status::Canceled) {
      j->result.status = HttpResult::Status::Canceled;
      j->result.body.clear();
      j->result.error = "canceled";
    }
}

size_t HttpClient::deliver() {
  std::vector<std::shared_ptr<Job>> ready;
  {
    std::lock_guard lock(mutex_);
    // Swapping the list out lets callbacks call fetch() or cancel() without a deadlock. Jobs
    // finished meanwhile wait for the next delivery, and a cancel no longer reaches this batch.
    ready.swap(finished_);
  }
  reapFinishedThreads();
  for (auto& j : ready) {
    if (j->done) j->done(j->result);
    // What the callback holds is let go here, on the main thread, not wherever the job's last
    // reference happens to go.
    j->done = nullptr;
  }
  return ready.size();
}

size_t HttpClient::pending() const {
  std::lock_guard lock(mutex_);
  return running_.size() + finished_.size();
}

// Flagged threads are moved out under the lock and joined after it, so a join never holds up other
// callers.
void HttpClient::reapFinishedThreads() {
  std::vector<std::thread> joinable;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->done->load()) {
        joinable.push_back(std::move(it->thread));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& t : joinable) t.join();
}

void HttpClient::shutdown() {
  std::vector<Worker> workers;
  std::vector<std::shared_ptr<Job>> dropped;
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    for (auto& j : running_) {
      j->canceled = true;
      j->abort = true;
    }
    // The workers are taken out and joined without the lock, because run() needs mutex_ to retire
    // its job and would otherwise block forever.
    workers.swap(workers_);
    dropped.swap(finished_);
  }
  // curl looks at the abort flag at least about once a second, so this wait is bounded.
  for (auto& w : workers)
    if (w.thread.joinable()) w.thread.join();
  std::lock_guard lock(mutex_);
  finished_.clear();
}

Http& Http::of(Engine& engine) {
  if (Http* h = engine.service<Http>()) return *h;
  Http& h = engine.setService(std::make_unique<Http>());
  // The system lives in the persistent scene so that delivery goes on when the current scene is
  // replaced.
  engine.persistentScene().system<HttpDelivery>();
  return h;
}

void HttpDelivery::lateUpdate() {
  if (Http* h = engine_.service<Http>()) h->client()->deliver();
}

}  // namespace ink
