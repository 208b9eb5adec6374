// The two bridges: one live copy each across scene loads, start-up, persisted properties and
// the store page.
#include <gtest/gtest.h>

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

class Bridges : public ::testing::Test {
 protected:
  Bridges() {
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
  NimbraBridge* first = NimbraBridge::instance;
  ApplovinBridge* firstAds = ApplovinBridge::instance;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(firstAds, nullptr);
  h.run(2);
  h.engine().loadScene(2);
  h.run(1);
  h.engine().loadScene(0);  // the start scene again, with its own copies
  h.run(1);
  ServiceObjects second = createServiceObjects(h.scene());
  ink::Handle<ink::GameObject> n2(second.nimbra), a2(second.applovin);
  h.run(3);
  EXPECT_EQ(NimbraBridge::instance, first);
  EXPECT_EQ(ApplovinBridge::instance, firstAds);
  EXPECT_FALSE(n2.alive());
  EXPECT_FALSE(a2.alive());
  EXPECT_EQ(h.scene().findComponents<NimbraBridge>().size(), 1u);
  EXPECT_EQ(h.scene().findComponents<AnalyticsManager>().size(), 1u);
  EXPECT_EQ(h.scene().findComponents<AdsApplovinManager>().size(), 1u);
  EXPECT_EQ(fakes.ads->initCalls, 1) << "the copy's manager never started the SDK again";
}

TEST_F(Bridges, BuiltFromASceneFileTheyAndTheirManagersKeepRunningAfterLoads) {
  std::string err;
  ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "NimbraBridge", "components": [
         {"type": "NimbraBridge", "analytics": "NimbraBridge", "promo": "NimbraBridge"},
         "AnalyticsManager", "PromotionManager"]},
      {"name": "ApplovinBridge", "components": [
         {"type": "ApplovinBridge", "adsApplovin": "ApplovinBridge"}, "AdsApplovinManager"]}
    ]})",
                              &err))
      << err;
  ASSERT_NE(NimbraBridge::instance, nullptr);
  ASSERT_NE(NimbraBridge::instance->analyticsManager(), nullptr);
  ASSERT_NE(NimbraBridge::instance->promotionManager(), nullptr);
  ASSERT_NE(ApplovinBridge::instance->manager(), nullptr);
  h.engine().loadScene(2);
  h.run(2);
  EXPECT_TRUE(fakes.analytics->checkRequested()) << "the analytics component started";
  EXPECT_EQ(fakes.ads->initCalls, 1) << "the ad manager started";
  // Surviving components are still seen by the engine's passes in the next scene.
  bool found = false;
  for (ink::Component* c : h.engine().persistentScene().components())
    if (c == NimbraBridge::instance->promotionManager()) found = true;
  EXPECT_TRUE(found) << "the promotion banner still takes part in the immediate-mode pass";
  EXPECT_EQ(h.scene().findComponents<AdsApplovinManager>().size(), 1u);
}

TEST_F(Bridges, StartSetsTheTargetFrameRateTo60) {
  h.engine().time().targetFrameRate = 30;
  createServiceObjects(h.scene());
  h.run(2);
  EXPECT_EQ(h.engine().time().targetFrameRate, 60);
}

TEST_F(Bridges, PersistedPropertiesReadTheirDefaultsAndWriteTheirKeys) {
  createServiceObjects(h.scene());
  NimbraBridge& n = *NimbraBridge::instance;
  ApplovinBridge& a = *ApplovinBridge::instance;
  EXPECT_EQ(n.CanShowAd(), 1);
  EXPECT_FLOAT_EQ(n.TimeShowAds(), 45.f);
  EXPECT_EQ(a.CanShowAd(), 1);
  EXPECT_FLOAT_EQ(a.TimeShowAds(), 45.f);
  n.setCanShowAd(0);
  n.setTimeShowAds(12);
  a.setCanShowAd(0);
  a.setTimeShowAds(7);
  auto& p = h.prefs();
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
  NimbraBridge& n = *NimbraBridge::instance;
  n.RateGame();
  n.Rate();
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
  NimbraBridge::instance->LogEvent("show_hint");
  EXPECT_EQ(fakes.analytics->events(), std::vector<std::string>{"show_hint"});
  h.engine().persistentScene().destroy(objs.nimbra);
  h.engine().persistentScene().destroy(objs.applovin);
  h.run(1);
  EXPECT_EQ(NimbraBridge::instance, nullptr);
  EXPECT_EQ(ApplovinBridge::instance, nullptr);
}

}  // namespace
}  // namespace inkfall
