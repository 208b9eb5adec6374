// The local ad network under the real manager and bridge: loads after a delay, the full-screen
// card (interstitial closable after a few seconds, rewarded with a countdown), the back-off
// made visible by failing loads, and the SDK key kept out of the log.
#include "services/local_ads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/render/render.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"
#include "services/ads_applovin_manager.h"
#include "services/applovin_bridge.h"
#include "services/local_analytics.h"
#include "services/log_lines.h"
#include "services/nimbra_bridge.h"
#include "services/sdks.h"
#include "services/service_objects.h"
#include "services/settings.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::testing::Harness;
using testing::LogLines;
using Format = LocalAdNetwork::Format;

// Runs the local ad network through the real manager and bridge, with time moved on by harness
// frames counted at 60 a second. A test takes the settings from quick(), changes what it needs and
// passes them to start(), which installs them before it creates the service objects. It then runs
// frames until the ads have loaded, shows one through the bridge and reads or presses
// network().card(). The key test at the end stands outside the fixture and takes its settings from
// environment variables, then searches the log and the events file.
class LocalAds : public ::testing::Test {
 protected:
  void start(ink::BuildSettings s) {
    // An empty key is filled in here, so the test without a key cannot use start() and does its
    // own setup.
    s.adSdkKey = s.adSdkKey.empty() ? "local-test-key" : s.adSdkKey;
    s.adInterstitialId = "00000000000000a1";
    s.adRewardedId = "00000000000000b2";
    s.remoteConfigUrl = "http://127.0.0.1:9/none";  // no banner, no interval
    ink::Settings::install(h.engine(), s);
    h.engine().setRenderer(std::make_unique<ink::NullRenderBackend>(ink::Vec2{1280, 720}));
    createServiceObjects(h.scene());
    h.prefs().setFloat("Applovin_TimeShowAds", 0);
  }
  // With these values the first ads are ready after about 0.5 + 1 = 1.5 s, which is why the tests
  // run 2 s before showing one.
  ink::BuildSettings quick() {
    ink::BuildSettings s;
    s.adInitDelaySeconds = 0.5;
    s.adLoadDelaySeconds = 1;
    s.adInterstitialCloseDelay = 3;
    s.adRewardedSeconds = 2;
    return s;
  }
  // Rounds to the nearest frame: 1.3 s gives int(78.5) = 78 frames. Without the 0.5, a product
  // that falls just under a whole number would lose a frame.
  void runSeconds(double s) { h.run(int(s * 60 + 0.5)); }
  LocalAdNetwork& network() {
    // The cast is unchecked and holds while the engine's ad SDK is the local network, so a test
    // that installs another one must not call this.
    return *std::static_pointer_cast<LocalAdNetwork>(ServiceSdks::of(h.engine()).ads());
  }
  AdsApplovinManager& manager() { return *ApplovinBridge::instance(h.engine())->manager(); }
  void press(ink::Vec2 at) {
    h.engine().input().mouseDown(at);
    // Press and release fall in separate frames, so the UI gets to see the button held before it
    // is let go.
    h.run(1);
    h.engine().input().mouseUp(at);
    h.run(1);
  }

  Harness h;
};

TEST_F(LocalAds, AdsLoadAfterTheDelayOnceTheSdkIsInitialised) {
  start(quick());
  h.run(1);
  EXPECT_FALSE(manager().isAvailableInter());
  // With the frame above this makes 79 frames, about 1.32 s and short of 1.5. The 24 frames of the
  // next step bring it to about 1.72 s.
  runSeconds(1.3);  // 0.5 s to initialise + 1 s to load, minus a little
  EXPECT_FALSE(manager().isAvailableInter());
  runSeconds(0.4);
  EXPECT_TRUE(manager().isAvailableInter());
  EXPECT_TRUE(manager().isAvailableVideo());
}

TEST_F(LocalAds, AnInterstitialCardClosesOnlyAfterItsDelayAndThenRunsTheCallback) {
  start(quick());
  runSeconds(2);
  int closed = 0;
  ASSERT_TRUE(ApplovinBridge::instance(h.engine())->ShowInterAdsApplovin([&] { ++closed; }));
  h.run(1);
  // The pointer is good while the card is up. After the close the test asks network().card() again
  // and does not touch this one.
  AdCard* card = network().card();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->countdownText(), "You can close this ad in 3 s");
  EXPECT_FALSE(card->closable());
  card->closeButton()->click();  // too early: does nothing
  h.run(1);
  EXPECT_NE(network().card(), nullptr);
  EXPECT_FALSE(manager().isAvailableInter()) << "the shown ad is used up";

  // The card covers the game: a press anywhere lands on it.
  ink::GameObject* under = ink::UIEvents::of(h.engine()).hit({300, 650});
  ASSERT_NE(under, nullptr);
  // The hit may be a child of the card, so the roots are compared.
  EXPECT_EQ(&under->root(), &card->gameObject());

  runSeconds(3);
  ASSERT_TRUE(card->closable());
  // The end of the delay just unlocks the button; the callback waits for the close itself.
  EXPECT_EQ(closed, 0);
  press(card->closeButton()->screenCenter());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(network().card(), nullptr);
  // Long enough for one load of 1 s that starts when the card closes.
  runSeconds(1.1);
  EXPECT_TRUE(manager().isAvailableInter()) << "the next one was loaded";
}

TEST_F(LocalAds, ARewardedCardGrantsTheRewardOnlyWhenItsCountdownEnds) {
  start(quick());
  runSeconds(2);
  int completed = 0, failed = 0;
  ASSERT_TRUE(ApplovinBridge::instance(h.engine())
                  ->ShowRewarAdsApplovin([&] { ++completed; }, [&] { ++failed; }));
  h.run(1);
  ASSERT_NE(network().card(), nullptr);
  EXPECT_EQ(network().card()->countdownText(), "Reward in 2 s");
  runSeconds(1);
  network().card()->closeButton()->click();  // ends it early
  h.run(2);
  EXPECT_EQ(network().card(), nullptr);
  EXPECT_EQ(completed, 0);
  // Ending a rewarded card early is allowed, but runs the second callback in place of the first.
  EXPECT_EQ(failed, 1);

  // Time for the next rewarded ad to load, as the first was used up even though it gave no reward.
  runSeconds(1.1);
  ASSERT_TRUE(ApplovinBridge::instance(h.engine())
                  ->ShowRewarAdsApplovin([&] { ++completed; }, [&] { ++failed; }));
  runSeconds(1.9);
  EXPECT_EQ(completed, 0) << "not before the end";
  // 1.9 + 0.2 = 2.1 s, so the two checks stand on either side of the 2 s countdown. At its end the
  // card goes away without a press.
  runSeconds(0.2);
  EXPECT_EQ(network().card(), nullptr);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(failed, 1);
}

TEST_F(LocalAds, PressingTheAdIsAClickNotAClose) {
  start(quick());
  runSeconds(2);
  int clicks = 0, closed = 0;
  network().interstitial.clicked.subscribe([&](const std::string&, const AdInfo&) { ++clicks; });
  ASSERT_TRUE(ApplovinBridge::instance(h.engine())->ShowInterAdsApplovin([&] { ++closed; }));
  h.run(1);
  // The panel is a button of its own: pressing it raises the network's clicked event and leaves
  // the card up.
  press(network().card()->panelButton()->screenCenter());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(closed, 0);
  EXPECT_NE(network().card(), nullptr);
}

TEST_F(LocalAds, LoadsThatFailOnPurposeShowTheBackOff) {
  ink::BuildSettings s = quick();
  s.adFailFirstLoads = 3;
  start(s);
  // t = 0.5 s initialised, first load; it fails at 1.5 s, next at 3.5; fails 4.5, next 8.5;
  // fails 9.5, next 17.5; that one fills at 18.5.
  struct Check {
    double at;
    int requests;
    // Failures since the last fill. The wait before the next load is 2 to this power, so 2, 4 and
    // 8 s here, and a load that fills sets it back to 0, as the last row shows.
    int retries;
    bool ready;
  } checks[] = {{1.0, 1, 0, false}, {3.0, 1, 1, false},  {4.0, 2, 1, false},  {8.0, 2, 2, false},
                {9.0, 3, 2, false}, {17.0, 3, 3, false}, {18.0, 4, 3, false}, {19.0, 4, 0, true}};
  double t = 0;
  for (auto& c : checks) {
    // The rows hold times from the start, so just the difference is run: from 4.0 to 8.0 that is
    // 240 frames. Rows must stay in rising order.
    runSeconds(c.at - t);
    t = c.at;
    EXPECT_EQ(network().loadRequests(Format::Interstitial), c.requests) << "at " << c.at;
    EXPECT_EQ(manager().retryAttemptInterCount(), c.retries) << "at " << c.at;
    EXPECT_EQ(manager().isAvailableInter(), c.ready) << "at " << c.at;
  }
}

TEST_F(LocalAds, WithNoFillNothingIsEverReady) {
  ink::BuildSettings s = quick();
  s.adFillRate = 0;
  start(s);
  runSeconds(20);
  EXPECT_FALSE(manager().isAvailableInter());
  // Loads fail at 1.5, 4.5, 9.5 and 18.5 s, so 20 s leave room for at least three.
  EXPECT_GE(manager().retryAttemptInterCount(), 3);
  // Created after the long run, so the line found below comes from the show call and not from the
  // loads.
  LogLines log;
  EXPECT_FALSE(ApplovinBridge::instance(h.engine())->ShowRewarAdsApplovin(nullptr, nullptr));
  EXPECT_TRUE(log.contains("Ad not ready"));
}

TEST_F(LocalAds, WithoutAKeyTheSdkNeverInitialises) {
  ink::BuildSettings s = quick();
  s.adSdkKey = "";
  LogLines log;
  s.adInitDelaySeconds = 0.1;
  ink::Settings::install(h.engine(), s);
  createServiceObjects(h.scene());
  runSeconds(5);
  EXPECT_FALSE(network().isInitialized());
  EXPECT_TRUE(log.contains("no SDK key"));
  // Loading waits for the SDK to be initialised, so without a key no ad is even asked for.
  EXPECT_EQ(network().loadRequests(Format::Interstitial), 0);
}

// Sets an environment variable for the life of the object.
struct ScopedEnv {
  ScopedEnv(const char* name, const std::string& value) : name(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { ::unsetenv(name); }
  // Just the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name;
};

TEST(AdSdkKey, NeverAppearsInTheLogOrTheEventsFile) {
  const std::string secret = "SECRET-5f1d2c-" + std::string(72, 'Z');  // 86 characters
  LogLines log;
  // The variables must be set before the harness is built, because this test installs no settings
  // and relies on the engine reading them from the environment.
  ScopedEnv key("INKFALL_AD_SDK_KEY", secret);
  ScopedEnv remote("INKFALL_REMOTE_CONFIG_URL", "http://127.0.0.1:9/none");
  ScopedEnv fill("INKFALL_AD_FILL_RATE", "not a number");  // a malformed neighbour
  ScopedEnv loadDelay("INKFALL_AD_LOAD_DELAY", "0.5");
  // Debug lets the most detailed lines through, so the search below covers them too. The level is
  // shared by the whole process and is put back to Info at the end.
  ink::Log::setLevel(ink::LogLevel::Debug);
  {
    Harness h;
    h.engine().setRenderer(std::make_unique<ink::NullRenderBackend>(ink::Vec2{1280, 720}));
    const ink::BuildSettings& s = ink::Settings::of(h.engine());
    ASSERT_EQ(s.adSdkKey, secret);
    EXPECT_DOUBLE_EQ(s.adLoadDelaySeconds, 0.5);
    createServiceObjects(h.scene());
    h.prefs().setFloat("Applovin_TimeShowAds", 0);
    h.run(120);
    ASSERT_TRUE(ApplovinBridge::instance(h.engine())->ShowRewarAdsApplovin(nullptr, nullptr));
    // 16 s of frames let the rewarded card run out, so that the interstitial can be shown next.
    h.run(60 * 16);
    ASSERT_TRUE(ApplovinBridge::instance(h.engine())->ShowInterAdsApplovin(nullptr));
    h.run(60 * 6);
    auto* n = std::static_pointer_cast<LocalAdNetwork>(ServiceSdks::of(h.engine()).ads()).get();
    ASSERT_NE(n->card(), nullptr);
    n->card()->closeButton()->click();
    h.run(10);
    // The remote-settings fetch (and its lines) finishes on its own time.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The fetch runs in real time while frames go by faster, hence the short sleeps and the limit
    // of 5 s.
    while (!log.contains("Fetch failed") && std::chrono::steady_clock::now() < until) {
      h.run(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(log.contains("Fetch failed"));
    std::ifstream in(h.dataDir() / "analytics.jsonl");
    std::string events{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(events.find(secret.substr(0, 20)), std::string::npos);
  }
  ink::Log::setLevel(ink::LogLevel::Info);
  EXPECT_TRUE(log.contains("INKFALL_AD_FILL_RATE")) << "the malformed variable was reported";
  // An empty log would pass the search below without proving anything.
  EXPECT_GT(log.lines().size(), 5u);
  // Searching for the first 20 characters also finds a key that a message cuts short.
  for (auto& l : log.lines()) EXPECT_EQ(l.find(secret.substr(0, 20)), std::string::npos) << l;
}

}  // namespace
}  // namespace inkfall
