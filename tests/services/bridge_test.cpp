// The two bridges: one live copy each across scene loads, start-up, persisted properties and
// the store page.
#include <gtest/gtest.h>

#include "menus/rate_game.h"
#include "platform/store/prefs.h"
#include "services/ads_applovin_manager.h"
#include "services/analytics_manager.h"
#include "services/applovin_bridge.h"
#include "services/fakes.h"
#include "services/nimbra_bridge.h"
#include "services/promotion_manager.h"
#include "services/service_objects.h"
#include "services/settings.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::testing::Harness;

// Opens a numbered start scene over fake SDKs and records store links in place of opening them.
// The service objects are left for each test to create, because several tests need something in
// place first: their own settings, a changed frame rate, or a scene file that builds the bridges.
class Bridges : public ::testing::Test {
 protected:
  Bridges() {
    // The numbers are what later loads pass: loadScene(2) goes to Play and loadScene(0) comes back
    // to Start.
    h.engine().setSceneTable({{"Start", 0, ""}, {"Play", 2, ""}});
    h.engine().openScene(*h.engine().sceneInfo(0));
    fakes.install(h.engine());
    h.engine().uriOpener = [this](const std::string& uri) {
      opened.push_back(uri);
      return true;
    };
  }
  Harness h{false};
  testing::Fakes fakes;
  std::vector<std::string> opened;
};

TEST_F(Bridges, ASecondCopyInALaterSceneDestroysItselfAndItsManagers) {
  createServiceObjects(h.scene());
  NimbraBridge* first = NimbraBridge::instance(h.engine());
  ApplovinBridge* firstAds = ApplovinBridge::instance(h.engine());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(firstAds, nullptr);
  h.run(2);
  h.engine().loadScene(2);
  h.run(1);
  h.engine().loadScene(0);  // the start scene again, with its own copies
  h.run(1);
  ServiceObjects second = createServiceObjects(h.scene());
  // Handles can still be asked whether the copies are alive after they have been destroyed; the
  // raw pointers in second must not be used by then.
  ink::Handle<ink::GameObject> n2(second.nimbra), a2(second.applovin);
  h.run(3);
  EXPECT_EQ(NimbraBridge::instance(h.engine()), first);
  EXPECT_EQ(ApplovinBridge::instance(h.engine()), firstAds);
  EXPECT_FALSE(n2.alive());
  EXPECT_FALSE(a2.alive());
  // The scene-wide search also finds components that live in the persistent scene, so a count of 1
  // means the original is there and the copy is not.
  EXPECT_EQ(h.scene().findComponents<NimbraBridge>().size(), 1u);
  EXPECT_EQ(h.scene().findComponents<AnalyticsManager>().size(), 1u);
  EXPECT_EQ(h.scene().findComponents<AdsApplovinManager>().size(), 1u);
  EXPECT_EQ(fakes.ads->initCalls, 1) << "the copy's manager never started the SDK again";
}

TEST_F(Bridges, BuiltFromASceneFileTheyAndTheirManagersKeepRunningAfterLoads) {
  std::string err;
  // The bridges name the object that holds their managers, here their own. A component is given
  // either as an object with fields or as a bare type name.
  ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "NimbraBridge", "components": [
         {"type": "NimbraBridge", "analytics": "NimbraBridge", "promo": "NimbraBridge"},
         "AnalyticsManager", "PromotionManager"]},
      {"name": "ApplovinBridge", "components": [
         {"type": "ApplovinBridge", "adsApplovin": "ApplovinBridge"}, "AdsApplovinManager"]}
    ]})",
                              &err))
      << err;
  ASSERT_NE(NimbraBridge::instance(h.engine()), nullptr);
  ASSERT_NE(NimbraBridge::instance(h.engine())->analyticsManager(), nullptr);
  ASSERT_NE(NimbraBridge::instance(h.engine())->promotionManager(), nullptr);
  ASSERT_NE(ApplovinBridge::instance(h.engine())->manager(), nullptr);
  // The test runs no frames between building the scene and leaving it, so the managers still have
  // to start after the move. The checks below would fail if a load dropped their pending start.
  h.engine().loadScene(2);
  h.run(2);
  EXPECT_TRUE(fakes.analytics->checkRequested()) << "the analytics component started";
  EXPECT_EQ(fakes.ads->initCalls, 1) << "the ad manager started";
  // Surviving components are still seen by the engine's passes in the next scene.
  bool found = false;
  for (ink::Component* c : h.engine().persistentScene().components())
    if (c == NimbraBridge::instance(h.engine())->promotionManager()) found = true;
  EXPECT_TRUE(found) << "the promotion banner still takes part in the immediate-mode pass";
  EXPECT_EQ(h.scene().findComponents<AdsApplovinManager>().size(), 1u);
}

TEST_F(Bridges, StartSetsTheTargetFrameRateTo60) {
  // Set to something other than 60 first, so the check cannot pass on a value that was already
  // there.
  h.engine().time().targetFrameRate = 30;
  createServiceObjects(h.scene());
  h.run(2);
  EXPECT_EQ(h.engine().time().targetFrameRate, 60);
}

TEST_F(Bridges, PersistedPropertiesReadTheirDefaultsAndWriteTheirKeys) {
  createServiceObjects(h.scene());
  NimbraBridge& n = *NimbraBridge::instance(h.engine());
  ApplovinBridge& a = *ApplovinBridge::instance(h.engine());
  // Nothing is stored yet, so these are the built-in defaults. The two bridges use separate keys,
  // and the different values written below, 12 and 7, would show up a mix-up between them.
  EXPECT_EQ(n.CanShowAd(), 1);
  EXPECT_FLOAT_EQ(n.TimeShowAds(), 45.f);
  EXPECT_EQ(a.CanShowAd(), 1);
  EXPECT_FLOAT_EQ(a.TimeShowAds(), 45.f);
  n.setCanShowAd(0);
  n.setTimeShowAds(12);
  a.setCanShowAd(0);
  a.setTimeShowAds(7);
  auto& p = h.prefs();
  // The fallback of -1 matches none of the written values, so a key that was not stored fails the
  // check. No frame runs after the setters, so the write has to be immediate.
  EXPECT_EQ(p.getInt("CanShowAd", -1), 0);
  EXPECT_FLOAT_EQ(p.getFloat("TimeShowAds", -1), 12.f);
  EXPECT_EQ(p.getInt("Applovin_CanShowAd", -1), 0);
  EXPECT_FLOAT_EQ(p.getFloat("Applovin_TimeShowAds", -1), 7.f);
}

TEST_F(Bridges, RatingOpensTheStorePageAndSharingDoesNothing) {
  ink::BuildSettings s;
  s.storeUri = "https://store.example.com/apps/inkfall-test";
  ink::Settings::install(h.engine(), s);
  createServiceObjects(h.scene());
  NimbraBridge& n = *NimbraBridge::instance(h.engine());
  n.RateGame();
  n.Rate();
  // Starts after the two rating calls, so it covers sharing alone.
  ink::LogCapture log;
  n.ShareGame();
  EXPECT_EQ(opened, (std::vector<std::string>{s.storeUri, s.storeUri}));
  EXPECT_TRUE(log.lines().empty());
  // Buttons bind to them by name.
  EXPECT_TRUE(n.callOperation("Rate"));
  EXPECT_EQ(opened.size(), 3u);
}

TEST_F(Bridges, EventsGoThroughTheAnalyticsComponentAndThePresenceTestSeesTheBridgeGo) {
  ServiceObjects objs = createServiceObjects(h.scene());
  NimbraBridge::instance(h.engine())->LogEvent("show_hint");
  // app_open is absent because the fake's dependency check has not been answered.
  EXPECT_EQ(fakes.analytics->events(), std::vector<std::string>{"show_hint"});
  h.engine().persistentScene().destroy(objs.nimbra);
  h.engine().persistentScene().destroy(objs.applovin);
  h.run(1);
  EXPECT_EQ(NimbraBridge::instance(h.engine()), nullptr);
  EXPECT_EQ(ApplovinBridge::instance(h.engine()), nullptr);
}

// Two engines in one process (as tests run them): each sees only the bridges it woke.
TEST(BridgesPerEngine, TwoEnginesSideBySideNeverSeeEachOthersBridges) {
  // Holds references, so the copies made by the loop below still act on the harnesses, fakes and
  // lists declared above.
  Harness a{false}, b{false};
  testing::Fakes fa, fb;
  std::vector<std::string> openedA, openedB;
  struct Side {
    Harness& h;
    testing::Fakes& fakes;
    std::vector<std::string>& opened;
  };
  for (Side s : {Side{a, fa, openedA}, Side{b, fb, openedB}}) {
    s.h.engine().openEmptyScene("Start", 0);
    s.fakes.install(s.h.engine());
    // The capture binds to the list that s.opened refers to, not to s itself. The opener outlives
    // the loop variable, so capturing s by reference would leave it dangling.
    s.h.engine().uriOpener = [&opened = s.opened](const std::string& uri) {
      opened.push_back(uri);
      return true;
    };
  }
  // Only engine A gets services at first, so a lookup shared across the process would show up in B
  // as a bridge that is not null.
  ServiceObjects objsA = createServiceObjects(a.scene());
  a.run(2);
  ASSERT_NE(NimbraBridge::instance(a.engine()), nullptr);
  ASSERT_NE(ApplovinBridge::instance(a.engine()), nullptr);
  EXPECT_EQ(NimbraBridge::instance(b.engine()), nullptr);
  EXPECT_EQ(ApplovinBridge::instance(b.engine()), nullptr);

  // The presence test in the engine without a bridge takes its fallback: rating opens nothing
  // and stores nothing there, while the same press in the other engine rates.
  auto* rateB = b.scene().createObject("Rate UI")->addComponent<RateGame>();
  auto* rateA = a.scene().createObject("Rate UI")->addComponent<RateGame>();
  rateB->Rate();
  EXPECT_TRUE(openedB.empty());
  EXPECT_TRUE(openedA.empty()) << "the other engine's bridge was not used";
  EXPECT_EQ(b.prefs().getInt("Rate", 0), 0);
  rateA->Rate();
  EXPECT_EQ(openedA.size(), 1u);
  EXPECT_EQ(a.prefs().getInt("Rate", 0), 1);

  // With a bridge of its own, each engine's events reach its own analytics, and the ad
  // bridge's pacing reads its own engine's services flag.
  ServiceObjects objsB = createServiceObjects(b.scene());
  b.run(2);
  ASSERT_NE(NimbraBridge::instance(b.engine()), nullptr);
  EXPECT_NE(NimbraBridge::instance(b.engine()), NimbraBridge::instance(a.engine()));
  EXPECT_NE(ApplovinBridge::instance(b.engine()), ApplovinBridge::instance(a.engine()));
  NimbraBridge::instance(b.engine())->LogEvent("show_hint");
  EXPECT_TRUE(fa.analytics->events().empty());
  EXPECT_EQ(fb.analytics->events(), std::vector<std::string>{"show_hint"});

  NimbraBridge::instance(a.engine())->setCanShowAd(0);
  fb.ads->finishInit();
  fb.ads->interReady = true;
  // Past the 45 s interval and with an ad ready, so the one thing that could still refuse the
  // request is a flag, and A's has just been set to 0.
  b.engine().time().clock = 100;
  EXPECT_TRUE(ApplovinBridge::instance(b.engine())->ShowInterAdsApplovin(nullptr))
      << "engine A's ad flag is not engine B's";

  // One engine's bridges going leaves the other's in place.
  a.engine().persistentScene().destroy(objsA.nimbra);
  a.engine().persistentScene().destroy(objsA.applovin);
  a.run(1);
  EXPECT_EQ(NimbraBridge::instance(a.engine()), nullptr);
  EXPECT_EQ(ApplovinBridge::instance(a.engine()), nullptr);
  // Compared with the component on B's own object, which is stricter than not null: the lookup
  // must still return the very bridge that B created.
  EXPECT_EQ(NimbraBridge::instance(b.engine()), objsB.nimbra->getComponent<NimbraBridge>());
  EXPECT_EQ(ApplovinBridge::instance(b.engine()), objsB.applovin->getComponent<ApplovinBridge>());
}

}  // namespace
}  // namespace inkfall
