// The engine's fetcher: results only on the main thread at delivery, schemes per call, time
// limit, size cap, fresh transfers, cancel and shutdown.
#include "platform/io/http.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "services/loopback_server.h"
#include "services/settings.h"
#include "support/harness.h"

namespace ink {
namespace {

using inkfall::testing::LoopbackServer;

// Delivers until `done` or about `seconds` pass (fetches finish on their own threads).
bool deliverUntil(HttpClient& http, const std::function<bool()>& done, double seconds = 5) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (!done() && std::chrono::steady_clock::now() < until) {
    http.deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One more delivery after the loop, for a result that came in between the last pass and the time
  // limit.
  http.deliver();
  return done();
}

struct Outcome {
  bool arrived = false;
  HttpResult result;
  std::thread::id thread;
};

HttpClient::Callback record(Outcome& o) {
  // The callback holds a reference, so `o` must outlive the delivery. The result is copied,
  // because the one passed in belongs to the caller.
  return [&o](const HttpResult& r) {
    o.arrived = true;
    o.result = r;
    o.thread = std::this_thread::get_id();
  };
}

TEST(Http, ResultsArriveOnlyInDeliveryOnTheCallingThread) {
  LoopbackServer server;
  server.route("/a", {200, "hello"});
  HttpClient http;
  Outcome o;
  http.fetch(server.url("/a"), {}, record(o));
  // However long the transfer takes, nothing runs until the main thread asks.
  for (int i = 0; i < 200 && server.answered() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The server counts an answer once it has sent it, while the client may still be reading. The
  // extra 50 ms let the transfer end, so the next check shows a result held back and not one still
  // on its way.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(o.arrived);
  ASSERT_TRUE(deliverUntil(http, [&] { return o.arrived; }));
  EXPECT_EQ(o.thread, std::this_thread::get_id());
  EXPECT_TRUE(o.result.ok());
  EXPECT_EQ(o.result.body, "hello");
  EXPECT_EQ(o.result.httpCode, 200);
}

TEST(Http, FailuresAreReportedNotPassedOffAsBodies) {
  LoopbackServer server;
  server.route("/missing", {404, "<html>not found</html>"});
  server.route("/server-error", {500, "oops"});
  struct Case {
    const char* path;
    const char* error;
  } cases[] = {{"/missing", "HTTP status 404"}, {"/server-error", "HTTP status 500"}};
  HttpClient http;
  for (auto& c : cases) {
    Outcome o;
    http.fetch(server.url(c.path), {}, record(o));
    ASSERT_TRUE(deliverUntil(http, [&] { return o.arrived; })) << c.path;
    EXPECT_EQ(o.result.status, HttpResult::Status::Failed) << c.path;
    // The server does send a body with both statuses. Leaving it out keeps a caller from reading
    // an error page as content.
    EXPECT_TRUE(o.result.body.empty()) << c.path;
    EXPECT_NE(o.result.error.find(c.error), std::string::npos) << c.path << ": " << o.result.error;
  }
}

TEST(Http, SchemesAreCheckedPerCallBeforeAnyTransfer) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "cfg.json") << "{}";
  std::string fileUrl = ink::fileUrl(dir.path() / "cfg.json");
  LoopbackServer server;
  server.route("/x", {200, "x"});
  HttpPolicy webOnly;  // http and https only
  HttpPolicy withFile;
  withFile.allowFile = true;
  HttpPolicy httpsOnly;
  httpsOnly.allowHttp = false;
  struct Case {
    std::string url;
    HttpPolicy policy;
    // The file URL and the server URL each appear twice with different policies, and all rows
    // share one client, so the outcome has to follow the policy given with the call.
    bool ok;
  } cases[] = {
      {fileUrl, webOnly, false},
      {fileUrl, withFile, true},
      {server.url("/x"), httpsOnly, false},
      {server.url("/x"), webOnly, true},
      {"ftp://127.0.0.1/x", withFile, false},
      {"javascript:alert(1)", withFile, false},
      {"not a url", withFile, false},
      {"", withFile, false},
  };
  HttpClient http;
  for (auto& c : cases) {
    Outcome o;
    http.fetch(c.url, c.policy, record(o));
    ASSERT_TRUE(deliverUntil(http, [&] { return o.arrived; })) << c.url;
    EXPECT_EQ(o.result.ok(), c.ok) << c.url << ": " << o.result.error;
  }
  // Of the two rows with the server's URL, the one limited to https is refused before connecting,
  // which leaves one connection.
  EXPECT_EQ(server.connections(), 1) << "refused URLs never reach the network";
}

TEST(Http, TimeLimitEndsASlowAnswer) {
  LoopbackServer server;
  // The last value is delaySeconds: the server holds the answer back for 3 s.
  server.route("/slow", {200, "late", "text/plain", 3.0});
  HttpClient http;
  HttpPolicy p;
  p.timeoutSeconds = 0.3;
  Outcome o;
  http.fetch(server.url("/slow"), p, record(o));
  // The limit is 0.3 s, this wait 2.5 s and the answer due after 3 s, so a result inside the wait
  // cannot be the server's.
  ASSERT_TRUE(deliverUntil(
      http, [&] { return o.arrived; }, 2.5))
      << "the limit ends the fetch long before the server answers";
  EXPECT_EQ(o.result.status, HttpResult::Status::Failed);
  EXPECT_EQ(server.answered(), 0);
}

TEST(Http, SizeCapRefusesLargeBodiesWithOrWithoutALength) {
  LoopbackServer server;
  std::string big(5000, 'x');
  server.route("/len", {200, big});
  LoopbackServer::Response noLen{200, big};
  // Without a Content-Length the client cannot refuse by the header and has to notice the excess
  // while the bytes come in.
  noLen.sendLength = false;
  server.route("/nolen", noLen);
  // Exactly as long as the cap of 1000, so the cap itself is still allowed; the other two bodies
  // have 5000 bytes.
  server.route("/fits", {200, std::string(1000, 'y')});
  HttpClient http;
  HttpPolicy p;
  p.maxBytes = 1000;
  for (const char* path : {"/len", "/nolen", "/fits"}) {
    Outcome o;
    http.fetch(server.url(path), p, record(o));
    ASSERT_TRUE(deliverUntil(http, [&] { return o.arrived; })) << path;
    bool fits = std::string(path) == "/fits";
    EXPECT_EQ(o.result.ok(), fits) << path << ": " << o.result.error;
    // What was received before the refusal is not handed over as a shortened body.
    if (!fits) EXPECT_TRUE(o.result.body.empty());
  }
}

TEST(Http, EveryFetchIsAFreshTransferAskingForNoCache) {
  LoopbackServer server;
  server.route("/cfg", {200, "{}"});
  HttpClient http;
  for (int i = 0; i < 2; ++i) {
    Outcome o;
    http.fetch(server.url("/cfg"), {}, record(o));
    ASSERT_TRUE(deliverUntil(http, [&] { return o.arrived; }));
  }
  EXPECT_EQ(server.connections(), 2) << "no connection is kept between fetches";
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  for (auto& r : reqs) {
    // `head` is the raw text the server received, so this checks what was really sent.
    EXPECT_NE(r.head.find("Cache-Control: no-cache"), std::string::npos);
    EXPECT_NE(r.head.find("Pragma: no-cache"), std::string::npos);
  }
}

TEST(Http, CancelAndShutdownEndSlowFetches) {
  LoopbackServer server;
  server.route("/slow", {200, "late", "text/plain", 5.0});
  {
    HttpClient http;
    Outcome o;
    uint64_t id = http.fetch(server.url("/slow"), {}, record(o));
    // A canceled fetch still reports: its callback runs in a later deliver(), with the status
    // Canceled. The 3 s wait is shorter than the server's 5 s delay, so the result comes from the
    // cancel.
    http.cancel(id);
    ASSERT_TRUE(deliverUntil(
        http, [&] { return o.arrived; }, 3));
    EXPECT_EQ(o.result.status, HttpResult::Status::Canceled);
  }
  // Declared outside the client's scope because the callback refers to it for as long as the
  // client holds the callback.
  bool ran = false;
  {
    HttpClient http;
    http.fetch(server.url("/slow"), {}, [&](const HttpResult&) { ran = true; });
    // Leaving the scope shuts the client down: the worker is stopped, the callback dropped.
  }
  EXPECT_FALSE(ran);
  // Both requests ended inside the server's 5 s delay, so neither was answered. Had the client's
  // shutdown waited for the transfer, this count would have gone up.
  EXPECT_EQ(server.answered(), 0);
}

TEST(Http, TheEngineDeliversInItsFrameWithoutWaitingForTheNetwork) {
  LoopbackServer server;
  server.route("/slow", {200, "late", "text/plain", 1.5});
  testing::Harness h(false);
  Outcome o;
  Http::of(h.engine()).fetch(server.url("/slow"), {}, record(o));
  // Frames go on while the server sits on the request.
  h.run(30);
  // Holds as long as 30 frames take less real time than the 1.5 s delay; a frame that waited for
  // the transfer would break it.
  EXPECT_EQ(server.answered(), 0);
  EXPECT_FALSE(o.arrived);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!o.arrived && std::chrono::steady_clock::now() < until) {
    // No deliver() call here: the engine's own frame hands over the result, on the thread that
    // runs the frame.
    h.run(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(o.arrived);
  EXPECT_EQ(o.thread, std::this_thread::get_id());
  EXPECT_EQ(o.result.body, "late");
}

}  // namespace
}  // namespace ink
