// Remote settings end to end with the local SDKs: the bundled file, a file:// fixture, and a
// loopback HTTP server for the answers that go wrong (404, garbage, too slow).
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/store/prefs.h"
#include "services/analytics_manager.h"
#include "services/local_analytics.h"
#include "services/log_lines.h"
#include "services/loopback_server.h"
#include "services/nimbra_bridge.h"
#include "services/sdks.h"
#include "services/service_objects.h"
#include "services/settings.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::testing::Harness;
using testing::LogLines;
using testing::LoopbackServer;

// Follows a remote-settings fetch from its address to the stored preferences, for good answers and
// bad ones. A test installs settings that name a file or a loopback address, creates the service
// objects, and runs frames until a log line says that the fetch has ended; then it reads the
// preferences and the promotion manager. In the failure tests a stored 30 serves as a marker that
// the fetch must leave alone. The parser is also tested by itself, on the path and reason it
// reports for a bad body.
class RemoteSettings : public ::testing::Test {
 protected:
  // Starts the services with remote settings from `url` and runs frames until the fetch has
  // been handled (bounded by wall time: the fetch runs on a worker).
  void startWith(const std::string& url, double timeout = 10) {
    ink::BuildSettings s;
    s.remoteConfigUrl = url;
    s.fetchTimeoutSeconds = timeout;
    s.adSdkKey = "k";
    ink::Settings::install(h.engine(), s);
    createServiceObjects(h.scene());
  }
  // The last call to done decides the result, so a condition met in the final frame still counts
  // even though the time has run out.
  bool runUntil(const std::function<bool()>& done, double seconds = 5) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (!done() && std::chrono::steady_clock::now() < until) {
      h.run(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Success, error and cancellation all count, so true says only that the fetch is over; callers
  // check separately which of them happened.
  bool fetchHandled() {
    return log.contains("Fetch completed successfully!") || log.contains("Fetch encountered") ||
           log.contains("Fetch canceled.");
  }
  std::filesystem::path fixture(const std::string& name, const std::string& text) {
    auto p = h.dataDir() / name;
    std::ofstream(p) << text;
    return p;
  }
  PromotionManager& promo() { return *NimbraBridge::instance(h.engine())->promotionManager(); }

  Harness h;
  LogLines log;
};

TEST_F(RemoteSettings, AFileFixtureIsFetchedAndApplied) {
  auto file = fixture("remote.json", R"({"game_time_show_ad": 0,
      "crosspromotion_url_game": "https://games.example.com/ink",
      "image_url_game": "https://games.example.com/ink.png"})");
  startWith(ink::fileUrl(file));
  ASSERT_TRUE(runUntil([&] { return fetchHandled(); }));
  EXPECT_TRUE(log.contains("Fetching data..."));
  EXPECT_TRUE(log.contains("Fetch completed successfully!"));
  // The fallback of -1 tells a stored 0 from a missing key. One remote value, game_time_show_ad,
  // fills both preferences.
  EXPECT_FLOAT_EQ(h.prefs().getFloat("TimeShowAds", -1), 0.f);
  EXPECT_FLOAT_EQ(h.prefs().getFloat("Applovin_TimeShowAds", -1), 0.f);
  EXPECT_EQ(promo().CrossPromotionUrl, "https://games.example.com/ink");
  EXPECT_EQ(promo().imageUrl(), "https://games.example.com/ink.png");

  // The app-open event went to the events file in the data directory.
  std::ifstream in(h.dataDir() / "analytics.jsonl");
  std::string line;
  // Only the first line is read, so app_open has to be the first event written.
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find("\"name\":\"app_open\""), std::string::npos) << line;
}

TEST_F(RemoteSettings, TheBundledFileIsTheDefault) {
  ink::BuildSettings s = ink::BuildSettings::load(h.engine().config().resourceDir);
  EXPECT_EQ(s.remoteSettingsUrl(h.engine().config().resourceDir).rfind("file://", 0), 0u);
  // With no address set, the fetch falls back to the remote_config.json in the resource directory.
  s.remoteConfigUrl.clear();
  ink::Settings::install(h.engine(), s);
  createServiceObjects(h.scene());
  ASSERT_TRUE(runUntil([&] { return fetchHandled(); }));
  EXPECT_TRUE(log.contains("Fetch completed successfully!"));
  EXPECT_TRUE(h.prefs().hasKey("Applovin_TimeShowAds"));
}

TEST_F(RemoteSettings, FailedOrMalformedFetchesChangeNothing) {
  LoopbackServer server;
  server.route("/garbage", {200, "<html>this is not the settings</html>"});
  server.route("/array", {200, R"([1, 2, 3])"});
  server.route("/nested", {200, R"({"game_time_show_ad": {"seconds": 0}})"});
  // The cases mix fetches that deliver nothing with bodies that arrive but do not fit. The nested
  // one uses a known key, which shows that a number inside an object is not dug out and applied.
  struct Case {
    std::string name, url;
  } cases[] = {
      {"404", server.url("/missing")},
      {"garbage", server.url("/garbage")},
      {"not an object", server.url("/array")},
      {"nested value", server.url("/nested")},
      {"missing file", ink::fileUrl(h.dataDir() / "nowhere.json")},
      {"nobody listening", "http://127.0.0.1:9/cfg"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own engine and preferences, so a value changed by one case cannot hide or
    // cause a failure in the next.
    Harness local;
    local.prefs().setFloat("TimeShowAds", 30);
    local.prefs().setFloat("Applovin_TimeShowAds", 30);
    ink::BuildSettings s;
    s.remoteConfigUrl = c.url;
    ink::Settings::install(local.engine(), s);
    // Opened before the service objects are created so that lines logged while they start are
    // captured too.
    LogLines lines;
    createServiceObjects(local.scene());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The success line ends the wait as well, so a body accepted by mistake fails the checks below
    // at once instead of after five seconds.
    while (!lines.contains("Fetch encountered an error.") &&
           !lines.contains("Fetch completed successfully!") &&
           std::chrono::steady_clock::now() < until) {
      local.run(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(lines.contains("Fetch encountered an error."));
    EXPECT_TRUE(lines.contains("Fetch failed for unknown reason"));
    EXPECT_FALSE(lines.contains("Fetch completed successfully!"));
    EXPECT_FLOAT_EQ(local.prefs().getFloat("TimeShowAds", -1), 30.f);
    EXPECT_FLOAT_EQ(local.prefs().getFloat("Applovin_TimeShowAds", -1), 30.f);
    EXPECT_EQ(NimbraBridge::instance(local.engine())->promotionManager()->CrossPromotionUrl, "");
  }
}

// What a server sends is refused with the JSON path of its first fault, never an exception.
TEST(RemoteSettingsParser, PlainValuesAreTakenAnythingElseNamesItsPath) {
  LocalRemoteConfig::Values values;
  std::string why;
  ASSERT_TRUE(LocalRemoteConfig::parse(
      R"({"game_time_show_ad": 30, "image_url_game": "https://x/y.png", "on": true, "f": 0.5})",
      values, why))
      << why;
  // Values are kept as text whatever their JSON type, so the number 30 and the literal true come
  // back as strings.
  EXPECT_EQ(values["game_time_show_ad"], "30");
  EXPECT_EQ(values["image_url_game"], "https://x/y.png");
  EXPECT_EQ(values["on"], "true");
  // In the first body the object is level 1, the array at /a level 2 and the one at /a/0 level 3,
  // so the limit is hit there, long before the 100000th bracket. A slash inside a key is written
  // ~1 in a JSON path, which turns a/b into a~1b. The last body has 7 characters, so column 8 is
  // just past its end.
  struct Bad {
    std::string body;
    const char* why;
  } bad[] = {
      {R"({"a": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "not JSON: /a/0: nested deeper than 2 levels"},
      {R"({"game_time_show_ad": 1e400})", "not JSON: /game_time_show_ad: number out of range"},
      {R"({"a/b": {"seconds": 0}})", "/a~1b: not a string, number or boolean"},
      {R"({"a": null})", "/a: not a string, number or boolean"},
      {R"([1, 2])", "/: not a JSON object of settings"},
      {"{\"a\": 1", "not JSON: line 1, column 8: syntax error"},
  };
  for (const Bad& b : bad) {
    // Drops what the successful parse or an earlier case left, so the emptiness check below shows
    // that a refused body adds nothing.
    values.clear();
    EXPECT_FALSE(LocalRemoteConfig::parse(b.body, values, why)) << b.body.substr(0, 80);
    // Matches only the start of the message, which may go on with more detail.
    EXPECT_EQ(why.rfind(b.why, 0), 0u) << why;
    EXPECT_TRUE(values.empty());
  }
}

TEST_F(RemoteSettings, ASlowServerNeverHoldsUpAFrameAndTheLimitEndsTheFetch) {
  LoopbackServer server;
  // Generous times, so a loaded machine (sanitizers, parallel tests) cannot blur the order:
  // the 60 frames take milliseconds, the limit is 2 s, the server would answer after 10 s.
  server.route("/slow", {200, R"({"game_time_show_ad": 1})", "application/json", 10.0});
  h.prefs().setFloat("Applovin_TimeShowAds", 30);
  startWith(server.url("/slow"), /*timeout=*/2.0);
  // Waits until the request has reached the server. Otherwise the sixty frames could be over
  // before the fetch began and would prove nothing.
  ASSERT_TRUE(runUntil([&] { return server.requests().size() == 1; }));
  // Sixty frames while the server sits on the request: none of them waited for it.
  h.run(60);
  EXPECT_EQ(server.answered(), 0);
  EXPECT_FALSE(fetchHandled());
  // Eight seconds lies between the 2 s limit and the 10 s answer, so a fetch that ends within it
  // was ended by the limit.
  ASSERT_TRUE(runUntil([&] { return fetchHandled(); }, 8));
  EXPECT_TRUE(log.contains("Fetch encountered an error."));
  EXPECT_EQ(server.answered(), 0) << "given up before the server answered";
  EXPECT_FLOAT_EQ(h.prefs().getFloat("Applovin_TimeShowAds", -1), 30.f);
}

TEST_F(RemoteSettings, AnHttpServerAnswerIsAppliedLikeAFile) {
  LoopbackServer server;
  // The number comes as the string "25" here and as a plain number in the file test; both must end
  // up as a float preference.
  server.route("/cfg", {200, R"({"game_time_show_ad": "25", "image_url_game": "",
                               "crosspromotion_url_game": ""})",
                        "application/json"});
  startWith(server.url("/cfg"));
  ASSERT_TRUE(runUntil([&] { return fetchHandled(); }));
  EXPECT_FLOAT_EQ(h.prefs().getFloat("TimeShowAds", -1), 25.f);
  EXPECT_FLOAT_EQ(h.prefs().getFloat("Applovin_TimeShowAds", -1), 25.f);
  EXPECT_FALSE(promo().downloading()) << "an empty picture address downloads nothing";
}

}  // namespace
}  // namespace inkfall
