// What the services put on screen, on an offscreen frame: the ad card over the game and the
// promotion banner in its corner. INKFALL_TEST_PNG=<dir> saves the frames to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/camera.h"
#include "platform/render/render_sdl.h"
#include "platform/ui/ui_controls.h"
#include "services/applovin_bridge.h"
#include "services/fakes.h"
#include "services/local_ads.h"
#include "services/loopback_server.h"
#include "services/nimbra_bridge.h"
#include "services/sdks.h"
#include "services/service_objects.h"
#include "services/settings.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::Color;

// Draws the service objects on an offscreen frame of 1280 by 720 and checks single pixels,
// allowing a small difference in each colour channel. SetUp installs the renderer and a main
// camera before a test creates the service objects; frame() then runs one engine frame and reads
// the picture back. The ad test uses the local network and moves time on by frames. The banner
// test uses the fakes and fetches its picture from a loopback server, so it also has to wait in
// real time.
bool near(Color a, Color b, float tol = 0.06f) {
  return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}

class Look : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = ink::SdlRenderer::offscreen({1280, 720});
    ASSERT_TRUE(r);
    // Taken before the move below gives the renderer to the engine; from then on the pointer is
    // good while the engine keeps that renderer.
    renderer = r.get();
    h.engine().setRenderer(std::move(r));
    ink::GameObject* cam = h.scene().createObject("Main Camera");
    cam->tag = "MainCamera";
    // A light background, whose channels add up to about 2.8, so a dimmed corner is easy to tell
    // from an uncovered one.
    cam->addComponent<ink::Camera>()->backgroundColor = Color::rgba8(246, 240, 228);
  }
  ink::Pixels frame(const std::string& name) {
    h.run(1);
    ink::Pixels img = renderer->readPixels();
    if (const char* dir = std::getenv("INKFALL_TEST_PNG")) img.save(std::string(dir) + "/" + name);
    return img;
  }
  ink::testing::Harness h;
  ink::SdlRenderer* renderer = nullptr;
};

TEST_F(Look, TheAdCardCoversTheGameAndShowsItsCloseButtonWhenItMayBeClosed) {
  ink::BuildSettings s;
  s.adSdkKey = "k";
  s.adInterstitialId = "00000000000000a1";
  s.adRewardedId = "00000000000000b2";
  s.adInitDelaySeconds = 0.1;
  s.adLoadDelaySeconds = 0.2;
  s.adInterstitialCloseDelay = 1;
  s.remoteConfigUrl = "http://127.0.0.1:9/none";
  ink::Settings::install(h.engine(), s);
  createServiceObjects(h.scene());
  h.prefs().setFloat("Applovin_TimeShowAds", 0);
  // 40 frames are about 0.67 s, past the 0.1 + 0.2 s that initialising and loading take.
  h.run(40);
  ASSERT_TRUE(ApplovinBridge::instance(h.engine())->ShowInterAdsApplovin(nullptr));
  ink::Pixels before = frame("ad_interstitial_wait.png");
  auto& net = *std::static_pointer_cast<LocalAdNetwork>(ServiceSdks::of(h.engine()).ads());
  ink::Vec2 close = net.card()->closeButton()->screenCenter();
  Color backdrop = before.at(40, 680);
  EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 0.6f) << "the game is dimmed out";
  EXPECT_TRUE(near(before.at(640, 200), Color::rgba8(255, 240, 214), 0.1f)) << "the panel";
  // The button's place shows the plain backdrop colour, so the button is not drawn at all while
  // the card may not be closed.
  EXPECT_TRUE(near(before.at(int(close.x), int(close.y)), backdrop)) << "no close button yet";
  // 60 frames make up the close delay of 1 s.
  h.run(60);
  ink::Pixels after = frame("ad_interstitial_closable.png");
  Color button = after.at(int(close.x) - 20, int(close.y));
  EXPECT_GT(button.r + button.g + button.b, 2.4f) << "a white round close button";
  net.card()->closeButton()->click();
  h.run(30);
  ASSERT_TRUE(ApplovinBridge::instance(h.engine())->ShowRewarAdsApplovin(nullptr, nullptr));
  ink::Pixels rewarded = frame("ad_rewarded.png");
  // Uses the position taken from the interstitial card, so it also relies on both cards having the
  // button in the same place.
  Color skip = rewarded.at(int(close.x) - 20, int(close.y));
  EXPECT_GT(skip.r + skip.g + skip.b, 2.4f) << "a rewarded ad can be ended at once";
}

TEST_F(Look, TheBannerIsDrawnInTheBottomLeftCorner) {
  // The fakes answer nothing by themselves, so the banner comes from the direct
  // SetupCrossPromotion call below and not from fetched settings.
  testing::Fakes fakes;
  fakes.install(h.engine());
  std::vector<uint8_t> red(32 * 32 * 4);
  // Four bytes a pixel: red is 230, green and blue stay 0, and alpha must be 255 for the picture
  // to be opaque.
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 230, red[i + 3] = 255;
  auto file = h.dataDir() / "red.png";
  ASSERT_TRUE(ink::savePng(file, 32, 32, red));
  std::ifstream in(file, std::ios::binary);
  testing::LoopbackServer server;
  server.route("/red.png", {200, {std::istreambuf_iterator<char>(in), {}}, "image/png"});
  createServiceObjects(h.scene());
  NimbraBridge::instance(h.engine())
      ->SetupCrossPromotion("https://games.example.com/ink", server.url("/red.png"), {192, 192},
                            CrossPromotionPosition::BottomLeft);
  NimbraBridge::instance(h.engine())->ShowPromotion();
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The download goes on outside the frames; running them lets the finished picture be taken over.
  while (NimbraBridge::instance(h.engine())->promotionManager()->downloading() &&
         std::chrono::steady_clock::now() < until) {
    h.run(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ink::Pixels img = frame("promotion_banner.png");
  Color red8 = Color::rgba8(230, 0, 0);
  // The banner spans x from 10 to 202 and y from 518 to 710, so this is its centre, (106, 614).
  EXPECT_TRUE(near(img.at(10 + 96, 720 - 10 - 96), red8)) << "inside the banner";
  EXPECT_TRUE(near(img.at(12, 720 - 12), red8)) << "near its bottom-left corner";
  EXPECT_FALSE(near(img.at(5, 720 - 5), red8)) << "inside the 10-pixel margin";
  // x = 206 is 4 pixels past the right edge at 202; the next check, at y = 514, is 4 pixels above
  // the top edge at 518.
  EXPECT_FALSE(near(img.at(10 + 192 + 4, 720 - 100), red8)) << "right of it";
  EXPECT_FALSE(near(img.at(100, 720 - 10 - 192 - 4), red8)) << "above it";
}

}  // namespace
}  // namespace inkfall
