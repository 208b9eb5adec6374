// The ad manager and the ad bridge over a fake ad SDK: pacing, back-off, rewarded results,
// close callbacks, and requests while an ad is on screen.
#include <gtest/gtest.h>

#include "platform/store/prefs.h"
#include "services/ads_applovin_manager.h"
#include "services/applovin_bridge.h"
#include "services/fakes.h"
#include "services/nimbra_bridge.h"
#include "services/service_objects.h"
#include "services/settings.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::LogCapture;
using ink::testing::Harness;

// Brings the service objects up over the fake SDK and stops just after the SDK reports itself
// initialised, so a test begins with one load requested per format and no ad ready. Tests then set
// the fake's ready flags, move the game clock by hand and invoke the SDK's events themselves.
// Requests through bridge() for an interstitial pass the interval and enable-flag checks before
// they reach manager(); calling the manager directly skips those checks.
class Ads : public ::testing::Test {
 protected:
  // The order matters. Settings and fakes go in before the objects exist, because the ad manager
  // starts the SDK during the first two frames, and finishInit() answers that start, so it has to
  // come after them.
  Ads() {
    ink::BuildSettings s;
    s.adSdkKey = "test-key";
    s.adInterstitialId = "00000000000000a1";
    s.adRewardedId = "00000000000000b2";
    ink::Settings::install(h.engine(), s);
    fakes.install(h.engine());
    objs = createServiceObjects(h.scene());
    h.run(2);
    ads().finishInit();
  }
  testing::FakeAdSdk& ads() { return *fakes.ads; }
  // Looked up again on each call and dereferenced without a null check, so bridge() and manager()
  // can be used only while the ad bridge's object is alive.
  ApplovinBridge& bridge() { return *ApplovinBridge::instance(h.engine()); }
  AdsApplovinManager& manager() { return *bridge().manager(); }
  // Sets the time without running a frame, so two requests at different times can be compared with
  // nothing else happening in between.
  void setClock(double t) { h.engine().time().clock = t; }
  // An interstitial shown and closed at game-clock time t (the pacing allowing it).
  void showAndClose(double t) {
    setClock(t);
    ads().interReady = true;
    // A failed ASSERT_TRUE returns from this helper, not from the calling test, which would carry
    // on with no ad shown. The macro is also why the helper has to return void.
    ASSERT_TRUE(bridge().ShowInterAdsApplovin(nullptr));
    ads().interstitial.hidden.invoke("00000000000000a1", {});
  }
  // Frames until the manager asks for another interstitial; the game-clock seconds it took.
  double secondsUntilNextLoad(std::vector<std::string>& loads) {
    // The vector is the fake's own growing list, so a longer list means a new request. The cap of
    // 6000 frames is 100 s at 60 frames a second, well over the longest expected wait of 64 s. If
    // nothing is requested the result is -1, which no expected delay can match.
    size_t before = loads.size();
    double start = h.engine().time().clock;
    for (int i = 0; i < 60 * 100 && loads.size() == before; ++i) h.run(1);
    return loads.size() > before ? h.engine().time().clock - start : -1;
  }

  // Members are destroyed in reverse order, so the harness, and the engine with it, goes last.
  Harness h{false};
  testing::Fakes fakes;
  ServiceObjects objs;
};

TEST(AdsStart, SetsTheKeyInitialisesAndLoadsBothFormatsOnceInitialised) {
  Harness h(false);
  testing::Fakes f;
  ink::BuildSettings s;
  s.adSdkKey = "k";
  s.adInterstitialId = "1111111111111111";
  s.adRewardedId = "2222222222222222";
  ink::Settings::install(h.engine(), s);
  f.install(h.engine());
  createServiceObjects(h.scene());
  h.run(2);
  EXPECT_TRUE(f.ads->keySet);
  EXPECT_EQ(f.ads->initCalls, 1);
  EXPECT_TRUE(f.ads->interLoads.empty()) << "nothing is loaded before the SDK is initialised";
  f.ads->finishInit();
  EXPECT_EQ(f.ads->interLoads, std::vector<std::string>{"1111111111111111"});
  EXPECT_EQ(f.ads->rewardLoads, std::vector<std::string>{"2222222222222222"});
}

TEST(AdsStart, AnSdkThatNeverInitialisesLeavesEveryRequestNotReady) {
  Harness h(false);
  testing::Fakes f;
  f.install(h.engine());
  createServiceObjects(h.scene());
  h.run(120);
  // Far past the 45 s interval, so pacing cannot be what refuses the interstitial. That leaves
  // readiness, and both formats have to log the same line.
  h.engine().time().clock = 1000;
  LogCapture log;
  EXPECT_FALSE(ApplovinBridge::instance(h.engine())->ShowInterAdsApplovin(nullptr));
  EXPECT_FALSE(ApplovinBridge::instance(h.engine())->ShowRewarAdsApplovin(nullptr, nullptr));
  EXPECT_EQ(log.count("Ad not ready"), 2u);
  EXPECT_TRUE(f.ads->interLoads.empty());
}

TEST_F(Ads, TheFirstInterstitialWaitsForTheIntervalFromTheStartOfTheRun) {
  // An ad is ready from the outset, which leaves the interval as the one reason for the refusal at
  // 44.9. With nothing stored in the preferences the default of 45 s applies, counted from 0.
  ads().interReady = true;
  setClock(44.9);
  EXPECT_FALSE(bridge().ShowInterAdsApplovin(nullptr));
  EXPECT_TRUE(ads().interShows.empty()) << "a refused request never reaches the SDK";
  setClock(45.0);
  EXPECT_TRUE(bridge().ShowInterAdsApplovin(nullptr)) << "equality passes";
  EXPECT_EQ(ads().interShows.size(), 1u);
  EXPECT_FLOAT_EQ(bridge().lastShownAt(), 45.f);
}

TEST_F(Ads, TheIntervalRunsFromTheLastShownInterstitial) {
  // The first show at 50 passes because 50 is past 45. At 80 only 30 s have gone by, so the
  // request is refused. Once the stored interval is 0 the same 30 s is enough, which also shows
  // that the preference is read at each request and not kept from start-up.
  showAndClose(50);
  ads().interReady = true;
  setClock(80);
  EXPECT_FALSE(bridge().ShowInterAdsApplovin(nullptr)) << "30 s after, default 45 s";
  h.prefs().setFloat("Applovin_TimeShowAds", 0);
  EXPECT_TRUE(bridge().ShowInterAdsApplovin(nullptr)) << "with an interval of 0 it shows";
}

TEST_F(Ads, EitherEnableFlagStopsInterstitialsButNotRewardedAds) {
  struct Case {
    int applovin, nimbra;
    // Expected result for interstitials; the rewarded request in the loop has to succeed in every
    // row. A flag enables ads only when it is exactly 1, so 2 refuses just as 0 does.
    bool shows;
  } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {2, 1, false}, {1, 2, false}};
  // An interval of 0 takes pacing out of the way, since every row asks at the same clock time of
  // 100.
  h.prefs().setFloat("Applovin_TimeShowAds", 0);
  for (auto& c : cases) {
    h.prefs().setInt("Applovin_CanShowAd", c.applovin);
    h.prefs().setInt("CanShowAd", c.nimbra);
    ads().interReady = ads().rewardReady = true;
    setClock(100);
    bool shown = bridge().ShowInterAdsApplovin(nullptr);
    EXPECT_EQ(shown, c.shows) << c.applovin << "/" << c.nimbra;
    // An ad left open would make the rewarded request below fail as already showing, so each shown
    // ad is closed before the next request.
    if (shown) ads().interstitial.hidden.invoke("00000000000000a1", {});
    EXPECT_TRUE(bridge().ShowRewarAdsApplovin(nullptr, nullptr)) << c.applovin << "/" << c.nimbra;
    ads().rewarded.hidden.invoke("00000000000000b2", {});
  }
}

TEST_F(Ads, WithoutTheServicesBridgeInterstitialsAreRefused) {
  h.engine().persistentScene().destroy(objs.nimbra);
  // The destroyed object is gone after the next frame, and the presence test then returns null.
  // The ad is ready and the clock is past 45, so the missing bridge alone accounts for the
  // refusal.
  h.run(1);
  ASSERT_EQ(NimbraBridge::instance(h.engine()), nullptr);
  ads().interReady = true;
  setClock(100);
  EXPECT_FALSE(bridge().ShowInterAdsApplovin(nullptr));
  EXPECT_TRUE(ads().interShows.empty());
}

TEST_F(Ads, ARefusedRequestKeepsNoCallbackAndANotReadyOneKeepsTheClock) {
  int first = 0, refused = 0, notReady = 0;
  ads().interReady = true;
  setClock(45);
  // This show uses up the fake's ready flag, which is why the request at 95 finds no ad although
  // nothing here sets the flag to false.
  ASSERT_TRUE(bridge().ShowInterAdsApplovin([&] { ++first; }));
  setClock(50);
  EXPECT_FALSE(bridge().ShowInterAdsApplovin([&] { ++refused; })) << "the interval refuses it";
  ads().interstitial.hidden.invoke("00000000000000a1", {});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(refused, 0);

  LogCapture log;
  setClock(95);
  EXPECT_FALSE(bridge().ShowInterAdsApplovin([&] { ++notReady; }));
  EXPECT_TRUE(log.contains("Ad not ready"));
  EXPECT_FLOAT_EQ(bridge().lastShownAt(), 45.f) << "no show, no new start time";
  ads().interReady = true;
  // Half a second after the failed request, but 50.5 s after the show at 45. Had the failed
  // request moved the start time to 95, this one would be refused.
  setClock(95.5);
  EXPECT_TRUE(bridge().ShowInterAdsApplovin(nullptr)) << "shows as soon as an ad is ready";
}

TEST_F(Ads, AClosedInterstitialRunsTheLatestRequestsCallbackAndLoadsTheNext) {
  int a = 0, b = 0;
  // Goes straight to the manager, since the clock is still short of 45 and the bridge would refuse
  // on pacing. The callback of this refused request must not be kept for the ad shown next.
  EXPECT_FALSE(manager().ShowInterstitial([&] { ++a; })) << "not ready";
  ads().interReady = true;
  LogCapture log;
  ASSERT_TRUE(manager().ShowInterstitial([&] { ++b; }));
  EXPECT_TRUE(log.contains("Showing"));
  size_t loads = ads().interLoads.size();
  ads().interstitial.hidden.invoke("00000000000000a1", {});
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(ads().interLoads.size(), loads + 1);
}

TEST_F(Ads, RequestsWhileAnAdIsOnScreenAreRefusedAndLeaveItsCallbacksAlone) {
  int completedA = 0, completedB = 0, failed = 0, closedA = 0, closedB = 0;
  ads().rewardReady = true;
  ASSERT_TRUE(bridge().ShowRewarAdsApplovin([&] { ++completedA; }, [&] { ++failed; }));
  ads().rewardReady = true;  // even with another ad loaded
  ads().interReady = true;
  LogCapture log;
  EXPECT_FALSE(bridge().ShowRewarAdsApplovin([&] { ++completedB; }, [&] { ++failed; }));
  // One showing state covers both formats, so an open rewarded ad blocks an interstitial too. The
  // manager is asked directly, because the bridge could refuse on pacing and hide what is being
  // checked.
  EXPECT_FALSE(manager().ShowInterstitial([&] { ++closedB; }));
  EXPECT_EQ(log.count("Ad already showing"), 2u);
  EXPECT_EQ(ads().rewardShows.size(), 1u);
  EXPECT_TRUE(ads().interShows.empty());
  ads().rewarded.rewardReceived.invoke("00000000000000b2", {"reward", 1}, {});
  ads().rewarded.hidden.invoke("00000000000000b2", {});
  EXPECT_EQ(completedA, 1) << "the reward goes to the request that showed the ad";
  EXPECT_EQ(completedB, 0);
  EXPECT_EQ(failed, 0);

  // Works without setting the flag again: the refused request above did not use up the ready
  // interstitial, and the hidden event has freed the screen.
  ASSERT_TRUE(manager().ShowInterstitial([&] { ++closedA; }));
  ads().interReady = true;
  EXPECT_FALSE(manager().ShowInterstitial([&] { ++closedB; }));
  ads().interstitial.hidden.invoke("00000000000000a1", {});
  EXPECT_EQ(closedA, 1);
  EXPECT_EQ(closedB, 0);
}

TEST_F(Ads, ARewardedAdReportsExactlyOneOutcome) {
  struct Case {
    const char* name;
    bool rewardBeforeHidden;
    bool rewardAfterHidden;
    int completed, failed;
  } cases[] = {
      {"reward then hidden", true, false, 1, 0},
      {"hidden without reward", false, false, 0, 1},
      {"reward too late", false, true, 0, 1},
  };
  // Closing the ad settles the outcome. In the third row the close has already reported failure,
  // so the reward that follows must change neither count.
  for (auto& c : cases) {
    int completed = 0, failed = 0;
    ads().rewardReady = true;
    ASSERT_TRUE(bridge().ShowRewarAdsApplovin([&] { ++completed; }, [&] { ++failed; })) << c.name;
    if (c.rewardBeforeHidden) ads().rewarded.rewardReceived.invoke("00000000000000b2", {}, {});
    ads().rewarded.hidden.invoke("00000000000000b2", {});
    if (c.rewardAfterHidden) ads().rewarded.rewardReceived.invoke("00000000000000b2", {}, {});
    EXPECT_EQ(completed, c.completed) << c.name;
    EXPECT_EQ(failed, c.failed) << c.name;
  }
  // The late reward of the last case does not carry over to the next ad.
  int completed = 0, failed = 0;
  ads().rewardReady = true;
  ASSERT_TRUE(bridge().ShowRewarAdsApplovin([&] { ++completed; }, [&] { ++failed; }));
  // A remembered late reward would turn this close into completed 1 and failed 0.
  ads().rewarded.hidden.invoke("00000000000000b2", {});
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(failed, 1);
}

TEST_F(Ads, ARewardedRequestWithNoAdReadyIsRefusedAndNeverCalledBack) {
  int completed = 0, failed = 0;
  LogCapture log;
  EXPECT_FALSE(bridge().ShowRewarAdsApplovin([&] { ++completed; }, [&] { ++failed; }));
  EXPECT_TRUE(log.contains("Ad not ready"));
  // Whatever the SDK says afterwards, this request has no outcome.
  ads().rewarded.rewardReceived.invoke("00000000000000b2", {}, {});
  ads().rewarded.hidden.invoke("00000000000000b2", {});
  ads().rewarded.displayFailed.invoke("00000000000000b2", {}, {});
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(failed, 0);
}

TEST_F(Ads, AClosedRewardedAdAsksForTheNextOneTwice) {
  ads().rewardReady = true;
  // Null callbacks are allowed, so the close has to get through without calling either.
  ASSERT_TRUE(bridge().ShowRewarAdsApplovin(nullptr, nullptr));
  size_t loads = ads().rewardLoads.size();
  ads().rewarded.hidden.invoke("00000000000000b2", {});
  EXPECT_EQ(ads().rewardLoads.size(), loads + 2);
}

TEST_F(Ads, AShowThatFailsToDisplayReloadsAtOnceAndTellsTheCallerItIsOver) {
  int closed = 0, completed = 0, failed = 0;
  ads().interReady = ads().rewardReady = true;
  ASSERT_TRUE(manager().ShowInterstitial([&] { ++closed; }));
  size_t interLoads = ads().interLoads.size();
  ads().interstitial.displayFailed.invoke("00000000000000a1", {-1, "x"}, {});
  EXPECT_EQ(ads().interLoads.size(), interLoads + 1) << "at once, no back-off";
  EXPECT_EQ(manager().retryAttemptInterCount(), 0);
  EXPECT_EQ(closed, 1);
  // The showing state has to be cleared on this path too, or the rewarded request below would be
  // refused as already showing.
  EXPECT_FALSE(manager().adShowing());

  ASSERT_TRUE(manager().ShowReward([&] { ++completed; }, [&] { ++failed; }));
  size_t rewardLoads = ads().rewardLoads.size();
  ads().rewarded.displayFailed.invoke("00000000000000b2", {-1, "x"}, {});
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(failed, 1) << "no reward, and the caller hears so once";
  EXPECT_GT(ads().rewardLoads.size(), rewardLoads);
  EXPECT_EQ(manager().retryAttemptRewardCount(), 0);
}

TEST_F(Ads, FailedLoadsRetryAfterDoublingDelaysUpTo64Seconds) {
  auto& loads = ads().interLoads;
  std::vector<double> delays;
  for (int i = 0; i < 8; ++i) {
    // The fake does not fail by itself, so each round reports one failure and then runs frames
    // until the retry. The third failure waits 2^3 = 8 s; the seventh is held at 2^6 = 64 s, while
    // the count itself goes on to 8.
    ads().interstitial.loadFailed.invoke("00000000000000a1", {204, "No fill"});
    delays.push_back(secondsUntilNextLoad(loads));
  }
  const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
  // The tolerance is one and a half frames at 60 a second, because a retry can only happen on a
  // frame boundary.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(delays[i], expected[i], 1.5 / 60) << "failure " << i + 1;
  EXPECT_EQ(manager().retryAttemptInterCount(), 8);
  ads().interstitial.loaded.invoke("00000000000000a1", {});
  EXPECT_EQ(manager().retryAttemptInterCount(), 0);
  ads().interstitial.loadFailed.invoke("00000000000000a1", {204, "No fill"});
  EXPECT_NEAR(secondsUntilNextLoad(loads), 2, 1.5 / 60) << "after a success it starts again";

  // Each format keeps its own count.
  ads().rewarded.loadFailed.invoke("00000000000000b2", {204, "No fill"});
  // The interstitial count stands at 1 here. A shared count would read 2 and the wait would be 4
  // s.
  EXPECT_EQ(manager().retryAttemptRewardCount(), 1);
  EXPECT_NEAR(secondsUntilNextLoad(ads().rewardLoads), 2, 1.5 / 60);
}

// The exponent is the smaller of the failure count and 6, so 100 failures still give 64 s.
TEST(AdsRetryDelay, IsTwoToTheFailuresCappedAtSix) {
  std::pair<int, double> table[] = {{1, 2},  {2, 4},  {3, 8},  {4, 16},
                                    {5, 32}, {6, 64}, {7, 64}, {100, 64}};
  for (auto [n, s] : table) EXPECT_DOUBLE_EQ(AdsApplovinManager::retryDelay(n), s) << n;
}

}  // namespace
}  // namespace inkfall
